#pragma once

// The names of the XML form of a property list, shared by its reader and writer.
namespace qelcore::proplist::format {

inline constexpr char kMap[] = "prop.map";
inline constexpr char kVersionAttribute[] = "version";
inline constexpr char kVersion[] = "4";
inline constexpr char kList[] = "prop.list";
inline constexpr char kPair[] = "prop.pair";
inline constexpr char kKey[] = "key";
inline constexpr char kInt[] = "int";
inline constexpr char kTypeAttribute[] = "type";
inline constexpr char kSigned[] = "signed";
inline constexpr char kUnsigned[] = "unsigned";
inline constexpr char kSizeAttribute[] = "size";
inline constexpr char kSize32[] = "32";
inline constexpr char kFloat[] = "float";
inline constexpr char kUString[] = "ustring";
inline constexpr char kString[] = "string";
inline constexpr char kTrue[] = "true";
inline constexpr char kFalse[] = "false";

// How deep lists may nest, the top level counting as one.
inline constexpr int kMaxDepth = 256;

}  // namespace qelcore::proplist::format
