#pragma once

#include <optional>

#include <ozr/foundation/OZRTypes.h>

// The text under which a credential value is stored in a preferences file:
//   "pv1:" + base64(sealed bytes)
// where the sealed bytes are what platform::SealForCurrentUser makes of the
// value's UTF-8 text (on Linux: a 24-byte nonce followed by the secret-box
// ciphertext with its 16-byte tag), and base64 is the standard alphabet with
// "=" padding (sodium_base64_VARIANT_ORIGINAL). The mark "pv1:" names this
// version of the form; a stored text without it is a value that an earlier
// version kept in the clear.
namespace OZR::foundation {

// The stored text for `value`, or nothing when it cannot be protected (the
// reason is traced).
std::optional<UString> ProtectCredentialValue(const UString& value);

// Whether `text` is in the protected form (carries the mark "pv1:").
bool IsProtectedCredentialText(const UString& text);

// The value behind a stored text: the text itself when it carries no mark,
// else the opened value; nothing when a marked text does not open (the reason
// is traced).
std::optional<UString> OpenCredentialValue(const UString& stored);

}  // namespace OZR::foundation
