#pragma once

#include <sodium.h>

#include <array>

// The per-user key that seals credentials: 32 random bytes in
// the file "OZRCredentialKey" of the core layer's preferences folder of this
// client without its version (on Linux $XDG_CONFIG_HOME, else ~/.config, then
// the company and the client name), so every version of the application and
// every application user of one account share it, and clearing the
// preferences keeps it.
//
// The file is made once, with mode 0600: the key is written to a private
// temporary file that is then linked to the key file's name, which fails when
// the name exists, so of two processes that start at once one makes the key
// and the other reads it, and no reader ever sees a file half written. A key
// file that is not a regular file, belongs to another user, is open to group
// or others in any way, or does not hold exactly 32 bytes is refused: the
// reason is traced under "OZR" and nothing is sealed or opened with it.
namespace OZR::foundation::platform {

// Key bytes that are wiped when they go.
class CredentialKey {
 public:
  CredentialKey() = default;
  ~CredentialKey() { sodium_memzero(bytes_.data(), bytes_.size()); }
  CredentialKey(const CredentialKey&) = delete;
  CredentialKey& operator=(const CredentialKey&) = delete;

  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }
  static constexpr std::size_t size() { return crypto_secretbox_KEYBYTES; }

 private:
  std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes_{};
};

// Initialises the crypto library once per process; false (traced) when it
// cannot be used.
bool CryptoReady();

// Reads the key into `key`, making the key file first when there is none.
// False when there is no usable key; the reason has been traced.
bool LoadCredentialKey(CredentialKey& key);

}  // namespace OZR::foundation::platform
