/*
 * Converts between a credential value and its stored text. Protecting goes from UTF-16 to UTF-8,
 * through the seal, then to base64 behind the mark; opening takes these steps in reverse and gives
 * nothing when one of them fails. Both text conversions are strict, so ill-formed text is refused
 * and not silently altered.
 */
#include "StoredCredential.h"

#include <sodium.h>

#include <string>
#include <string_view>

#include <qelcore/utility/Unicode.h>

#include "CredentialProtection.h"
#include "../PreferencesTrace.h"

namespace OZR::foundation {
namespace {

using qelcore::utility::IllFormed;

constexpr std::u16string_view kProtectedMark = u"pv1:";
constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

// Overwrites a buffer that held a value before it is freed.
void Wipe(std::string& bytes) { sodium_memzero(bytes.data(), bytes.size()); }

std::string ToBase64(std::string_view bytes) {
  // The encoded length counts the terminating NUL: 40 sealed bytes give 56 characters and a length
  // of 57.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kBase64Variant), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    kBase64Variant);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

// The bytes of a whole base64 text, or nothing when any of it is not base64.
std::optional<std::string> FromBase64(std::u16string_view text) {
  std::string ascii;
  ascii.reserve(text.size());
  for (char16_t c : text) {
    // Refused before the narrowing cast, which could turn a foreign character into a valid one:
    // U+0141 would become 'A'.
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  // An upper bound on the decoded size: 56 characters give a buffer of 45 bytes, of which 40 are
  // used when the text ends in padding for 40 bytes.
  std::string bytes(ascii.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Decoding may succeed on a leading part alone, so `end` must also have reached the end of the
  // text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), ascii.data(), ascii.size(),
                        nullptr, &length, &end, kBase64Variant) != 0 ||
      end != ascii.data() + ascii.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

}  // namespace

std::optional<UString> ProtectCredentialValue(const UString& value) {
  std::string plain;
  try {
    plain = qelcore::utility::UTF16ToUTF8(value, IllFormed::kThrow);
  } catch (const qelcore::utility::EncodingError&) {
    TracePreferencesProblem("credential value not stored: it is not well-formed UTF-16 text");
    return std::nullopt;
  }
  const std::optional<std::string> sealed = platform::SealForCurrentUser(plain);
  // Done before the result is checked, so the UTF-8 copy is overwritten whether or not sealing
  // worked.
  Wipe(plain);
  if (!sealed) return std::nullopt;
  return UString(kProtectedMark) + qelcore::utility::AsciiToUTF16(ToBase64(*sealed));
}

bool IsProtectedCredentialText(const UString& text) {
  return std::u16string_view(text.data(), text.size()).starts_with(kProtectedMark);
}

std::optional<UString> OpenCredentialValue(const UString& stored) {
  // An unmarked text is handed back unchanged, without loading the key.
  if (!IsProtectedCredentialText(stored)) return stored;
  const std::u16string_view text(stored.data(), stored.size());
  const std::optional<std::string> sealed = FromBase64(text.substr(kProtectedMark.size()));
  if (!sealed) {
    TracePreferencesProblem("stored credential is marked as protected but is not base64");
    return std::nullopt;
  }
  std::optional<std::string> plain = platform::OpenForCurrentUser(*sealed);
  if (!plain) return std::nullopt;
  // Stays empty when the conversion throws, so the wipe below runs in both cases.
  std::optional<UString> value;
  try {
    value = qelcore::utility::UTF8ToUTF16(*plain, IllFormed::kThrow);
  } catch (const qelcore::utility::EncodingError&) {
    TracePreferencesProblem("stored credential opened to text that is not UTF-8");
  }
  Wipe(*plain);
  return value;
}

}  // namespace OZR::foundation
