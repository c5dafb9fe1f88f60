/*
 * Puts process-wide state aside for one test and brings it back: the variables that lead to a
 * user's folders, the working folder and the time zone. Each constructor records the old state
 * before changing it, and its destructor works from that record. Since the state belongs to the
 * whole process, guards of one kind must end in the reverse order of their making.
 */
#include "TempHome.h"

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace ozr::testing {
namespace {

const char* const kIsolatedVariables[] = {"HOME",          "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                           "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR"};

}  // namespace

ScopedTempHome::ScopedTempHome() {
  // mkdtemp replaces the X's in place, so the pattern has to be a writable string; afterwards it
  // holds the new folder's path.
  std::string pattern = (std::filesystem::temp_directory_path() / "ozr-home-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
  for (const char* name : kIsolatedVariables) {
    // wasSet tells an unset variable from one set to an empty string, so each comes back as it
    // was.
    SavedVariable saved{name};
    if (const char* value = std::getenv(name)) {
      saved.wasSet = true;
      saved.value = value;
    }
    saved_.push_back(saved);
    ::unsetenv(name);
  }
  ::setenv("HOME", path_.c_str(), 1);
}

ScopedTempHome::~ScopedTempHome() {
  for (const SavedVariable& saved : saved_) {
    if (saved.wasSet)
      ::setenv(saved.name.c_str(), saved.value.c_str(), 1);
    else
      ::unsetenv(saved.name.c_str());
  }
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them writable so they go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // This runs before the increment, which is the step that enters a folder, so a folder that
    // could not be read can still be walked.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

ScopedWorkingFolder::ScopedWorkingFolder(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
}

ScopedWorkingFolder::~ScopedWorkingFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  if (const char* value = std::getenv("TZ")) saved_ = value;
  ::setenv("TZ", zone, 1);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (saved_)
    ::setenv("TZ", saved_->c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

}  // namespace ozr::testing
