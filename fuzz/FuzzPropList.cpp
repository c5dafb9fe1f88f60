// Feeds arbitrary bytes to the property-list reader. A refusal (an exception
// derived from qelcore::Error) is a fine outcome, but it must leave the list
// given to the reader as it was; a crash, a sanitizer report or any other
// exception is a finding. A document that is read must also write, read back
// to an equal list, and write again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
  const std::string written = utils::WritePropList(list);
  PropList reread = previous;
  utils::LoadPropListFromBuffer(written, reread);
  if (reread != list) __builtin_trap();
  if (utils::WritePropList(reread) != written) __builtin_trap();
  return 0;
}
