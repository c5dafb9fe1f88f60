#pragma once

#include <string>

#include <sys/types.h>

#include <gtest/gtest.h>

namespace ozr::testing {

// The path of an installed program, found on PATH; empty when there is none.
std::string FindProgram(const std::string& name);

// A virtual X server of the test's own: Xvfb started on a free display (it
// picks the number itself and reports it through -displayfd), DISPLAY pointed
// at it, and the variables that steer GTK set for a plain, quiet desktop (the
// X11 back end, cairo drawing without OpenGL, no accessibility bus,
// settings in memory). The destructor ends the server and restores DISPLAY.
//
// Whether Xvfb is there at all is asked first (Available), so that a machine
// without it skips the test with the reason instead of failing.
class XvfbServer {
 public:
  // The server program; empty when it is not installed.
  static std::string Program() { return FindProgram("Xvfb"); }

  // Starts the server; Started() says whether it came up, Error() why not.
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Started() const { return !display_.empty(); }
  const std::string& Error() const { return error_; }
  // ":N"
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
  bool hadDisplay_ = false;
  std::string previousDisplay_;
};

// The X server of a test suite, shared by its tests: GTK opens a display only
// once per process. Start in SetUpTestSuite, Stop in TearDownTestSuite.
class SharedXvfbServer {
 public:
  static void Start();
  static void Stop();
  // Why the suite's tests cannot run here ("Xvfb is not installed ..."), for
  // a skip; empty when Xvfb and xdotool are both there.
  static std::string MissingProgram();
  // The server; only between Start and Stop, when nothing is missing.
  static const XvfbServer& Get();
};

// A fixture (over `Base`) whose tests run on the suite's shared X server. Its
// SetUp skips a test where Xvfb or xdotool is missing and fails one whose
// server did not come up; a fixture's own SetUp calls it first and returns
// when the test is skipped or has failed.
template <class Base = ::testing::Test>
class SharedXvfbServerTest : public Base {
 protected:
  static void SetUpTestSuite() { SharedXvfbServer::Start(); }
  static void TearDownTestSuite() { SharedXvfbServer::Stop(); }

  void SetUp() override {
    Base::SetUp();
    if (const std::string missing = SharedXvfbServer::MissingProgram(); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(SharedXvfbServer::Get().Started()) << SharedXvfbServer::Get().Error();
  }
};

// The standard output of a shell command, without its last line end; the
// command is given timeoutSeconds and its standard error is dropped.
std::string ShellOutput(const std::string& command, int timeoutSeconds = 30);

}  // namespace ozr::testing
