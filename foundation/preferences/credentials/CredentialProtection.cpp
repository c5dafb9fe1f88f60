/*
 * Turns a plain byte string into one sealed under the user's key, and back. Both directions load
 * the key anew on each call, and a failure gives an empty optional. The second function takes
 * apart the layout that the first one writes, so the two must change together.
 */
#include "CredentialProtection.h"

#include <sodium.h>

#include "../PreferencesTrace.h"
#include "CredentialKeyFile.h"

// Sealing: libsodium's secret box (XSalsa20 with Poly1305)
// under the user's key file (CredentialKeyFile.h). The sealed bytes are a
// fresh random 24-byte nonce followed by the ciphertext and its 16-byte tag.
namespace OZR::foundation::platform {

std::optional<std::string> SealForCurrentUser(std::string_view plain) {
  CredentialKey key;
  // This call also initialises libsodium, which must happen before the random bytes are drawn
  // below.
  if (!LoadCredentialKey(key)) return std::nullopt;
  // A 5-byte value takes 24 + 16 + 5 = 45 bytes, and an empty one takes 40.
  std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), nonce, key.data());
  return sealed;
}

std::optional<std::string> OpenForCurrentUser(std::string_view sealed) {
  // Checked before the subtractions below, whose unsigned results would wrap on a shorter input.
  // Exactly 40 bytes passes: it is the size of a sealed empty value.
  if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    TracePreferencesProblem("stored credential does not open: it is cut short");
    return std::nullopt;
  }
  CredentialKey key;
  if (!LoadCredentialKey(key)) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  const std::size_t cipherSize = sealed.size() - crypto_secretbox_NONCEBYTES;
  std::string plain(cipherSize - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 cipherSize, nonce, key.data()) != 0) {
    TracePreferencesProblem("stored credential does not open: it was altered or sealed under another key");
    return std::nullopt;
  }
  return plain;
}

}  // namespace OZR::foundation::platform
