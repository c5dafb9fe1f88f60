// Feeds arbitrary bytes to the property-list reader. A refusal (an exception
// derived from qelcore::Error) is a fine outcome; a crash, a sanitizer report
// or any other exception is a finding. A document that is read must also
// write, and read back to an equal list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <qelcore/Error.h>
#include <qelcore/proplist/PropListXML.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qelcore::proplist;
  PropList list;
  try {
    utils::LoadPropListFromBuffer(std::string_view(reinterpret_cast<const char*>(data), size), list);
  } catch (const qelcore::Error&) {
    return 0;
  }
  const std::string written = utils::WritePropList(list);
  PropList reread;
  utils::LoadPropListFromBuffer(written, reread);
  if (reread != list) __builtin_trap();
  return 0;
}
