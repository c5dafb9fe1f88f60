#include "proplist/ParsedTree.h"

#include <cstdlib>
#include <cstring>

namespace qelcore::proplist::parsedtree {
namespace {

// Every kind of node and attribute the property-list reader can meet, nested.
constexpr char kSample[] =
    "<?xml version=\"1.0\"?><!DOCTYPE d><d a=\"1\" b=\"2\">t<e>x<![CDATA[c]]></e><!--m--><?p q?><f g=\"3\"/> </d>";

// The same text: the same place in the parsed bytes, or no text at all (which
// the interface gives as an empty text of its own).
bool SameText(const char* answered, const char* read) {
  return answered == read || (*answered == '\0' && *read == '\0');
}

bool SameAttributes(pugi::xml_attribute attribute, RecordReads::Attribute record) {
  for (;; attribute = attribute.next_attribute(), record = RecordReads::NextAttribute(record)) {
    if (!attribute || !record) return !attribute && !record;
    if (attribute.internal_object() != reinterpret_cast<const void*>(record) ||
        !SameText(attribute.name(), RecordReads::Name(record)) || !SameText(attribute.value(), RecordReads::Value(record)))
      return false;
  }
}

bool SameTree(pugi::xml_node node, RecordReads::Node record) {
  for (;; node = node.next_sibling(), record = RecordReads::NextSibling(record)) {
    if (!node || !record) return !node && !record;
    if (RecordReads::Of(node) != record || node.type() != RecordReads::Type(record) ||
        !SameText(node.name(), RecordReads::Name(record)) || !SameText(node.value(), RecordReads::Value(record)) ||
        RecordReads::Of(node.parent()) != RecordReads::Parent(record) ||
        !SameAttributes(node.first_attribute(), RecordReads::FirstAttribute(record)) ||
        !SameTree(node.first_child(), RecordReads::FirstChild(record)))
      return false;
  }
}

bool Check() {
  char sample[sizeof kSample];
  std::memcpy(sample, kSample, sizeof kSample);
  pugi::xml_document document;
  constexpr unsigned int kAllNodes = pugi::parse_full | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;
  if (!document.load_buffer_inplace(sample, sizeof kSample - 1, kAllNodes, pugi::encoding_utf8)) return false;
  return SameTree(document, RecordReads::Of(document));
}

}  // namespace

bool RecordReads::RecordsMatchTheLibrary() {
  // The tests set kLibraryCallsSwitch to read every document the other way
  // too, which no library at hand would take otherwise.
  static const bool match = std::getenv(kLibraryCallsSwitch) == nullptr && Check();
  return match;
}

}  // namespace qelcore::proplist::parsedtree
