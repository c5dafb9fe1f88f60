#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <qelcore/proplist/PropList.h>

// The preference values of ozrin-prefs as text: their type names, how they
// are printed, and how a value typed on the command line is read for a key.
namespace ozrin {

// "int", "uint", "double", "bool", "string", "utf8" or "list".
std::string_view TypeName(qelcore::proplist::ValueType type);

// The value as a user types it: "true", "42", "2.5", the text itself; a list
// as its number of keys ("3 keys").
std::string FormatValue(const qelcore::proplist::PropList::Value& value);

// The type that `key` of the application group takes: the type of its present
// value, else the type of a known key that has no default ("OutputFilePath",
// "IncludeCaptionsOnImport"); nothing for a key that the group neither holds
// nor knows.
std::optional<qelcore::proplist::ValueType> KeyType(const qelcore::proplist::PropList& group, const std::string& key);

// `text` read as a value of `type`: "true" or "false" for bool; a decimal
// number in range for int and uint (no sign for uint); a finite number for
// double; well-formed UTF-8 for the two text types. Nothing, with `error`
// saying why, when `text` is no such value or `type` is a list.
std::optional<qelcore::proplist::PropList::Value> ParseValue(qelcore::proplist::ValueType type, std::string_view text,
                                                             std::string& error);

}  // namespace ozrin
