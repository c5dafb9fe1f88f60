# Script mode (cmake -P): writes OUTPUT, a C++ source holding the bytes of INPUT
# and registering them as the module's resource TYPE/NAME when it is loaded.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  "
       bytes "${bytes}")
get_filename_component(input_name ${INPUT} NAME)
file(WRITE ${OUTPUT}.tmp "// Generated from ${input_name} by EmbedResource.cmake; do not edit.

#include <string_view>

#include <qelui/utility/ModuleResources.h>

namespace {

const unsigned char kResourceBytes[] = {
  ${bytes}
};

// Registered while the module is loaded.
const qelui::utility::ScopedModuleResource kResource(
    qelui::utility::GetModuleHandleForAddress(kResourceBytes), \"${TYPE}\", \"${NAME}\",
    std::string_view(reinterpret_cast<const char*>(kResourceBytes), sizeof kResourceBytes));

}  // namespace
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
