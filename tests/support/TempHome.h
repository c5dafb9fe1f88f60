#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ozr::testing {

// A fresh, empty HOME for one test. The constructor makes a new folder under
// the system's temporary folder, points HOME at it and unsets the XDG_*
// variables, so the code under test touches nothing outside it; the
// destructor restores the environment and removes the folder.
class ScopedTempHome {
 public:
  ScopedTempHome();
  ~ScopedTempHome();
  ScopedTempHome(const ScopedTempHome&) = delete;
  ScopedTempHome& operator=(const ScopedTempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  struct SavedVariable {
    std::string name;
    bool wasSet = false;
    std::string value;
  };
  std::filesystem::path path_;
  std::vector<SavedVariable> saved_;
};

// Makes `folder` (created when missing) the working folder while it lives,
// then puts back the one before.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::filesystem::path& folder);
  ~ScopedWorkingFolder();
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// Sets TZ to `zone` while it lives, then puts back the one before (or unsets
// it), so a failing check cannot leave the zone behind for later tests.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

// Fixture base for tests that work with files: each test gets its own HOME.
class TempHomeTest : public ::testing::Test {
 protected:
  const std::filesystem::path& home() const { return home_.path(); }

 private:
  ScopedTempHome home_;
};

}  // namespace ozr::testing
