#pragma once

#include <string_view>

#include <qelcore/Export.h>

namespace qelcore::config {

// Throws a LocalizedError for the localisation key `key` ("$$$/path=default"),
// with the text that Localizer::Get() gives for it.
[[noreturn]] QELCORE_API void ThrowError(std::string_view key);

}  // namespace qelcore::config
