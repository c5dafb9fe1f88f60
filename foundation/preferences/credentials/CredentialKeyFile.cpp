#include "CredentialKeyFile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <qelcore/config/Config.h>
#include <qelcore/filesupport/Dir.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/filesupport/FileException.h>
#include <qelcore/os/Files.h>

#include "../PreferencesTrace.h"

namespace OZR::foundation::platform {
namespace {

using qelcore::filesupport::Dir;
using qelcore::filesupport::File;
namespace os = qelcore::os;

const char16_t kKeyFileName[] = u"OZRCredentialKey";

enum class KeyRead { kRead, kMissing, kRefused };

void TraceKeyFailure(const std::string& path, const std::string& reason) {
  TracePreferencesProblem("credential key '" + path + "' not used: " + reason);
}

// The folder of the key: the core layer's preferences folder of this client
// without its version component. Empty when the client has no name yet, so
// that no key is ever put in a folder shared with other applications.
Dir KeyFolder() {
  if (qelcore::config::GetApplicationName().empty()) return Dir();
  const Dir versioned = Dir::PrefDir();
  if (qelcore::config::GetClientInternalVersion().empty()) return versioned;
  return File(versioned.FullPath()).Parent();
}

KeyRead ReadKeyFile(const os::NativeName& path, CredentialKey& key) {
  const os::Expected<os::FileHandle> file = os::OpenFile(path, {.flags = os::OpenFlags::kDoNotFollowLink});
  if (!file) {
    if (file.error() == std::errc::no_such_file_or_directory) return KeyRead::kMissing;
    TraceKeyFailure(path, "cannot open it: " + file.error().message());
    return KeyRead::kRefused;
  }
  const os::Expected<os::FileStatus> examined = os::GetFileStatus(*file);
  if (!examined) {
    TraceKeyFailure(path, "cannot examine it: " + examined.error().message());
    return KeyRead::kRefused;
  }
  const os::FileStatus& status = *examined;
  if (status.kind != os::PathKind::kFile) {
    TraceKeyFailure(path, "it is not a regular file");
    return KeyRead::kRefused;
  }
  if (!status.ownedByCurrentUser) {
    TraceKeyFailure(path, "it belongs to another user");
    return KeyRead::kRefused;
  }
  if (status.othersHaveAccess) {
    char mode[12];
    std::snprintf(mode, sizeof mode, "%04o", status.permissions);
    TraceKeyFailure(path, std::string("other users have access to it (mode ") + mode + ", must be 0600)");
    return KeyRead::kRefused;
  }
  if (status.size != static_cast<std::int64_t>(CredentialKey::size())) {
    TraceKeyFailure(path,
                    "it holds " + std::to_string(status.size) + " bytes, not " + std::to_string(CredentialKey::size()));
    return KeyRead::kRefused;
  }
  if (os::ReadExactly(*file, key.data(), key.size())) {
    TraceKeyFailure(path, "cannot read it");
    return KeyRead::kRefused;
  }
  return KeyRead::kRead;
}

// Forces the new entry of `folder` to disk, so the key outlives a crash;
// where that fails the key is used all the same.
void SyncFolder(const os::NativeName& folder) {
  const os::Expected<os::FileHandle> file = os::OpenFile(folder, {.flags = os::OpenFlags::kFolderOnly});
  if (file) static_cast<void>(os::SyncToDisk(*file));
}

// Makes a new key file at `path`, or reads the one that another process made
// first. The temporary file is removed on every path.
bool CreateKeyFile(const Dir& keyFolder, const os::NativeName& path, CredentialKey& key) {
  const os::Expected<os::NativeName> folder = os::ToNativeName(keyFolder.FullPath());
  if (!folder) {
    TraceKeyFailure(path, "its folder has no name in the file system: " + folder.error().message());
    return false;
  }
  try {
    keyFolder.Create();
  } catch (const qelcore::filesupport::dir_exception& error) {
    TraceKeyFailure(path, std::string("cannot make its folder: ") + error.what());
    return false;
  }
  os::NativeName temporary = *folder + "/.OZRCredentialKey.XXXXXX";
  const os::Expected<os::FileHandle> file = os::MakeUniqueFile(temporary);
  if (!file) {
    TraceKeyFailure(path, "cannot make a temporary file beside it: " + file.error().message());
    return false;
  }
  CredentialKey fresh;
  randombytes_buf(fresh.data(), fresh.size());
  std::error_code writeError = os::SetPermissions(*file, os::Permissions::kPrivate);
  if (!writeError) writeError = os::WriteAll(*file, fresh.data(), fresh.size());
  if (!writeError) writeError = os::SyncToDisk(*file);
  const std::error_code linkError = writeError ? std::error_code() : os::AddName(temporary, path);
  // A temporary that cannot be removed stays beside the key; it holds no
  // key that anything uses.
  static_cast<void>(os::RemoveName(temporary));
  if (writeError) {
    TraceKeyFailure(path, "cannot write it: " + writeError.message());
    return false;
  }
  if (!linkError) {
    SyncFolder(*folder);
    std::memcpy(key.data(), fresh.data(), key.size());
    return true;
  }
  if (linkError != std::errc::file_exists) {
    TraceKeyFailure(path, "cannot make it: " + linkError.message());
    return false;
  }
  // Another process made the key in the meantime: use that one.
  return ReadKeyFile(path, key) == KeyRead::kRead;
}

}  // namespace

bool CryptoReady() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) TracePreferencesProblem("credentials not protected: the crypto library cannot be initialised");
  return ready;
}

bool LoadCredentialKey(CredentialKey& key) {
  if (!CryptoReady()) return false;
  const Dir folder = KeyFolder();
  if (folder.FullPath().empty()) {
    TracePreferencesProblem("credential key not available: the client has no name yet");
    return false;
  }
  const os::Expected<os::NativeName> native = os::ToNativeName(File(folder, kKeyFileName).FullPath());
  if (!native) {
    TracePreferencesProblem("credential key not available: its path has no name in the file system");
    return false;
  }
  const os::NativeName& path = *native;
  switch (ReadKeyFile(path, key)) {
    case KeyRead::kRead:
      return true;
    case KeyRead::kRefused:
      return false;
    case KeyRead::kMissing:
      break;
  }
  return CreateKeyFile(folder, path, key);
}

}  // namespace OZR::foundation::platform
