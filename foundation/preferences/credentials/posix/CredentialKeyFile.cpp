/*
 * Finds, checks and if need be makes the user's key file, working on open descriptors and error
 * codes from qelcore::os. LoadCredentialKey initialises libsodium, builds the path and tries to
 * read the key. Only a missing file leads on to CreateKeyFile; a refused one ends the attempt.
 * When another process wins the race to make the file, CreateKeyFile goes back to ReadKeyFile, so
 * that key passes the same checks.
 */
#include "CredentialKeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <qelcore/config/Config.h>
#include <qelcore/filesupport/Dir.h>
#include <qelcore/filesupport/File.h>
#include <qelcore/filesupport/FileException.h>
#include <qelcore/os/Files.h>

#include "../../PreferencesTrace.h"

namespace OZR::foundation::platform {
namespace {

using qelcore::filesupport::Dir;
using qelcore::filesupport::File;
using qelcore::os::ScopedDescriptor;

const char16_t kKeyFileName[] = u"OZRCredentialKey";

// A missing file is kept apart from a refused one because only the first may lead to a new key;
// replacing a refused file would make values sealed under its key unreadable.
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
  // With a version set, the last path component is dropped, so ".../Name/7" becomes ".../Name".
  // Without one there is nothing to drop, and the parent would be a level too high.
  if (qelcore::config::GetClientInternalVersion().empty()) return versioned;
  return File(versioned.FullPath()).Parent();
}

// The checks look at the open descriptor, not at the path, so the file examined is the file read
// even if the name is changed meanwhile. `key` may be used only after kRead.
KeyRead ReadKeyFile(const std::string& path, CredentialKey& key) {
  std::error_code error;
  // With O_NOFOLLOW a symbolic link as the last component makes the open fail with an error other
  // than "no such file", so it is refused and not taken for missing.
  const ScopedDescriptor file = qelcore::os::OpenNativeFile(path.c_str(), O_RDONLY | O_NOFOLLOW, 0, error);
  if (!file.IsOpen()) {
    if (error == std::errc::no_such_file_or_directory) return KeyRead::kMissing;
    TraceKeyFailure(path, "cannot open it: " + error.message());
    return KeyRead::kRefused;
  }
  qelcore::os::FileStatus status;
  // The assignment is meant: an error code converts to true when it holds an error.
  if ((error = qelcore::os::GetFileStatus(file.Get(), status))) {
    TraceKeyFailure(path, "cannot examine it: " + error.message());
    return KeyRead::kRefused;
  }
  if (status.kind != qelcore::os::PathKind::kFile) {
    TraceKeyFailure(path, "it is not a regular file");
    return KeyRead::kRefused;
  }
  if (!status.ownedByCurrentUser) {
    TraceKeyFailure(path, "it belongs to another user");
    return KeyRead::kRefused;
  }
  // Mode 0640 leaves 0040 under this mask and is refused; 0600 leaves 0.
  if ((status.permissions & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[12];
    std::snprintf(mode, sizeof mode, "%04o", status.permissions);
    TraceKeyFailure(path, std::string("other users have access to it (mode ") + mode + ", must be 0600)");
    return KeyRead::kRefused;
  }
  // Compared before the read, because reading 32 bytes would also succeed on a longer file.
  if (status.size != static_cast<std::int64_t>(CredentialKey::size())) {
    TraceKeyFailure(path,
                    "it holds " + std::to_string(status.size) + " bytes, not " + std::to_string(CredentialKey::size()));
    return KeyRead::kRefused;
  }
  if (qelcore::os::ReadExactly(file.Get(), key.data(), key.size())) {
    TraceKeyFailure(path, "cannot read it");
    return KeyRead::kRefused;
  }
  return KeyRead::kRead;
}

// Forces the new entry of `folder` to disk, so the key outlives a crash.
void SyncFolder(const std::string& folder) {
  // Failures are ignored: the key file is already in place and usable, and only its survival of a
  // crash is less certain.
  std::error_code ignored;
  const ScopedDescriptor file = qelcore::os::OpenNativeFile(folder.c_str(), O_RDONLY | O_DIRECTORY, 0, ignored);
  if (file.IsOpen()) qelcore::os::SyncToDisk(file.Get());
}

// Makes a new key file at `path`, or reads the one that another process made
// first. The temporary file is removed on every path.
bool CreateKeyFile(const Dir& keyFolder, const std::string& path, CredentialKey& key) {
  std::error_code error;
  const std::optional<qelcore::UTF8String> folder = qelcore::os::NativeName(keyFolder.FullPath(), error);
  if (!folder) {
    TraceKeyFailure(path, "its folder has no name in the file system: " + error.message());
    return false;
  }
  try {
    keyFolder.Create();
  } catch (const qelcore::filesupport::dir_exception& error) {
    TraceKeyFailure(path, std::string("cannot make its folder: ") + error.what());
    return false;
  }
  // The temporary file lies in the key's own folder because a hard link cannot cross file systems.
  std::string temporary = std::string(folder->c_str()) + "/.OZRCredentialKey.XXXXXX";
  std::error_code makeError;
  const ScopedDescriptor file = qelcore::os::MakeUniqueNativeFile(temporary, makeError);
  if (!file.IsOpen()) {
    TraceKeyFailure(path, "cannot make a temporary file beside it: " + makeError.message());
    return false;
  }
  // Kept apart from `key`, so the caller receives these bytes only if they became the key file.
  CredentialKey fresh;
  randombytes_buf(fresh.data(), fresh.size());
  // Each step runs only if the one before it succeeded. The contents are synced before the link,
  // so the key's name is not given to bytes still waiting to be written to disk.
  std::error_code writeError = qelcore::os::SetPermissions(file.Get(), 0600);
  if (!writeError) writeError = qelcore::os::WriteAll(file.Get(), fresh.data(), fresh.size());
  if (!writeError) writeError = qelcore::os::SyncToDisk(file.Get());
  // After a write error no link is tried and this code is empty, which looks like success; the
  // write error must therefore be tested first below.
  const std::error_code linkError =
      writeError ? std::error_code() : qelcore::os::AddNativeName(temporary.c_str(), path.c_str());
  // After a successful link the file has two names, and the key's name remains. Otherwise this
  // removes the file's only name.
  qelcore::os::RemoveNativeName(temporary.c_str());
  if (writeError) {
    TraceKeyFailure(path, "cannot write it: " + writeError.message());
    return false;
  }
  if (!linkError) {
    SyncFolder(folder->c_str());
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
  // sodium_init gives 0 the first time, 1 when already initialised and -1 on failure. The static
  // runs it once, even with several threads, and keeps the result, so a failure is not retried.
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
  std::error_code error;
  const std::optional<qelcore::UTF8String> native =
      qelcore::os::NativeName(File(folder, kKeyFileName).FullPath(), error);
  if (!native) {
    TracePreferencesProblem("credential key not available: its path has no name in the file system");
    return false;
  }
  const std::string path(native->c_str());
  // A refusal has already been traced with its reason by ReadKeyFile.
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
