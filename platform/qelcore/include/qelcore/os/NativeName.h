#pragma once

#include <filesystem>

namespace qelcore::os {

// A name as the file system itself spells it, for callers that build names
// of their own (a temporary beside a target, the numbered names of the
// output-name search) or keep one made once for many opens. Its units are
// the system's: bytes here, wider units on a system whose names are made of
// them, as std::filesystem::path holds them. ToNativeName (Files.h) makes one
// of a path.
using NativeName = std::filesystem::path::string_type;

}  // namespace qelcore::os
