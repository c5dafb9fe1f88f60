#pragma once

#include <optional>
#include <string>
#include <string_view>

// Credential protection: sealing bytes so that only the same operating-system
// user can open them again. CredentialProtection.cpp seals with a per-user
// key file (CredentialKeyFile.h), which reaches the file system through
// qelcore/os alone. Any thread may call these; a failure is traced under
// "OZR" with its reason, never with the bytes.
namespace OZR::foundation::platform {

// The sealed form of `plain`, or nothing when it cannot be sealed (no usable
// key). Sealing the same bytes twice gives different results.
std::optional<std::string> SealForCurrentUser(std::string_view plain);

// The bytes that SealForCurrentUser sealed, or nothing when `sealed` does not
// open: altered, cut short, sealed for another user, or no usable key.
std::optional<std::string> OpenForCurrentUser(std::string_view sealed);

}  // namespace OZR::foundation::platform
