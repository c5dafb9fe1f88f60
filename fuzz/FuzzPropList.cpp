// Feeds arbitrary bytes to the property-list reader. A refusal (an exception
// derived from qelcore::Error) is a fine outcome, but it must leave the list
// given to the reader as it was; a crash, a sanitizer report or any other
// exception is a finding. A document that is read must also write, read back
// to an equal list, and write again to the same bytes.
//
// A document that is read must besides be one the form allows, as judged
// here apart from the reader: well-formed XML as the parser finds it when it
// reads processing instructions too and is given the document as it is (so
// that it finds a "<" that starts no tag and a processing instruction whose
// target runs into other text); no attribute but the version on prop.map and
// the type and size on int (any other would be lost by the next write); and
// every float spelt as the form spells it, nothing like "5.", ".5",
// "INFINITY" or "nan(123)".

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include <qelcore/Error.h>
#include <qelcore/proplist/PropListXML.h>

namespace {

using namespace qelcore::proplist;

// What the list holds before each read: a refused document must leave it so.
PropList Previous() {
  PropList list;
  list.SetInt("previous", 1);
  list.AddPropList("kept")->SetString("s", u"x");
  return list;
}

bool AttributesAreTheForm(pugi::xml_node element) {
  const std::string_view name = element.name();
  for (const pugi::xml_attribute attribute : element.attributes()) {
    const std::string_view attributeName = attribute.name();
    const bool defined = (name == "prop.map" && attributeName == "version") ||
                         (name == "int" && (attributeName == "type" || attributeName == "size"));
    if (!defined) return false;
  }
  return true;
}

// The text of a value element: its text and CDATA pieces, joined.
std::string TextOf(pugi::xml_node element) {
  std::string text;
  for (const pugi::xml_node child : element.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return text;
}

bool ElementsAreTheForm(pugi::xml_node node) {
  static const std::regex kFloat("-?[0-9]+(\\.[0-9]+)?([eE][+-]?[0-9]+)?|-?inf|-?nan");
  for (const pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (!AttributesAreTheForm(child)) return false;
    if (std::strcmp(child.name(), "float") == 0 && !std::regex_match(TextOf(child), kFloat)) return false;
    if (!ElementsAreTheForm(child)) return false;
  }
  return true;
}

bool IsTheForm(const std::uint8_t* data, std::size_t size) {
  pugi::xml_document document;
  if (!document.load_buffer(data, size, pugi::parse_default | pugi::parse_pi, pugi::encoding_utf8)) return false;
  return ElementsAreTheForm(document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const PropList previous = Previous();
  PropList list = previous;
  try {
    utils::LoadPropListFromBuffer(std::string_view(reinterpret_cast<const char*>(data), size), list);
  } catch (const qelcore::Error&) {
    if (list != previous) __builtin_trap();
    return 0;
  }
  if (!IsTheForm(data, size)) __builtin_trap();
  const std::string written = utils::WritePropList(list);
  PropList reread = previous;
  utils::LoadPropListFromBuffer(written, reread);
  if (reread != list) __builtin_trap();
  if (utils::WritePropList(reread) != written) __builtin_trap();
  return 0;
}
