// Drives the terminal presenter as a user at a terminal would: the probe
// program runs a progress dialog on the slave side of a pseudo-terminal; the
// test reads the screen from the master side and types keys there.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 15000;

// The output without its escape sequences (CSI sequences, and the two-byte
// ones), as text to search.
std::string ScreenText(const std::string& output) {
  std::string text;
  for (size_t i = 0; i < output.size(); ++i) {
    if (output[i] != '\x1b') {
      text += output[i];
      continue;
    }
    if (i + 1 < output.size() && output[i + 1] == '[') {
      i += 2;
      while (i < output.size() && !(output[i] >= 0x40 && output[i] <= 0x7E)) ++i;
    } else {
      ++i;
    }
  }
  return text;
}

class ProbeRun {
 public:
  // The probe runs on a terminal of its own, TERM naming a capable one and
  // NO_COLOR unset unless environment ("NAME=value", or "NAME" to unset) says
  // otherwise.
  ProbeRun(std::vector<std::string> arguments, unsigned short columns = 80,
           const std::vector<std::string>& environment = {}) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      unsetenv("NO_COLOR");
      for (const std::string& variable : environment) {
        const size_t equals = variable.find('=');
        if (equals == std::string::npos)
          unsetenv(variable.c_str());
        else
          setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
      }
      std::vector<char*> argv;
      arguments.insert(arguments.begin(), QELUI_TERMINAL_PROBE);
      for (auto& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  ~ProbeRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool Started() const { return pid_ > 0; }
  const std::string& Output() const { return output_; }
  int Master() const { return master_; }
  pid_t Pid() const { return pid_; }

  // Reads until the screen shows text; false when the time-out passes first
  // or the program ends without showing it.
  bool WaitFor(const std::string& text, int timeoutMs = kWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ScreenText(output_).find(text) == std::string::npos) {
      if (!ReadUntil(deadline)) return false;
    }
    return true;
  }

  // Reads everything until the program ends and reaps it; false on time-out.
  bool WaitForExit(int& status, int timeoutMs = kWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ReadUntil(deadline)) {
    }
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return true;
      }
      pollfd none{};
      poll(&none, 0, 10);
    }
    return false;
  }

  void Type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

 private:
  // One read; false at the end of output or the deadline.
  bool ReadUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;  // EIO once the slave side is closed
    output_.append(buffer, static_cast<size_t>(count));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string output_;
};

// The dialog is drawn in a frame that stands out from its background (the
// window's text colour on the window's background), and when it is hidden it
// is erased, so what the program prints next takes its place.
TEST(TerminalPresenterTest, DrawsTheDialogInAVisibleFrameAndErasesItWhenHidden) {
  ProbeRun run({"--steps", "50", "--step-ms", "2"});
  ASSERT_TRUE(run.Started());
  int status = 0;
  ASSERT_TRUE(run.WaitForExit(status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string& output = run.Output();
  const std::string screen = ScreenText(output);
  EXPECT_NE(screen.find("+- Encoding batch -"), std::string::npos);
  EXPECT_NE(screen.find("Encoding clip.mov"), std::string::npos);
  EXPECT_NE(screen.find("[Cancel]"), std::string::npos);
  EXPECT_EQ(output.rfind("\x1b[?25l", 0), 0u) << "the cursor is hidden first";
  // The border in the built-in theme's text colour on its background.
  EXPECT_NE(output.find("\x1b[38;2;217;217;217m\x1b[48;2;51;51;51m+- Encoding batch"), std::string::npos);
  EXPECT_EQ(output.find("\x1b[38;2;28;28;28m"), std::string::npos) << "a frame in the near-background colour";
  // Hidden: the cursor goes back up over the frame's rows, and everything
  // from there down is erased before the program's own line.
  const size_t summary = output.find("completed, terminal restored");
  ASSERT_NE(summary, std::string::npos);
  const size_t erase = output.rfind("\x1b[J", summary);
  ASSERT_NE(erase, std::string::npos) << "the frame was left on screen";
  EXPECT_EQ(output.substr(erase - 5, 5), "\x1b[9A\r") << "up over the frame's nine rows (seven inside the border)";
  EXPECT_EQ(ScreenText(output.substr(erase, summary - erase)).find("[Cancel]"), std::string::npos);
}

TEST(TerminalPresenterTest, CancelKeysCancelAndTheTerminalIsRestored) {
  const struct {
    const char* name;
    const char* keys;
  } cases[] = {{"c", "c"}, {"C", "C"}, {"Esc", "\x1b"}, {"Ctrl-C", "\x03"}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ProbeRun run({"--steps", "100000", "--step-ms", "10"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor("[Cancel]"));
    run.Type(testCase.keys);
    int status = 0;
    ASSERT_TRUE(run.WaitForExit(status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(ScreenText(run.Output()).find("cancelled, terminal restored"), std::string::npos);
  }
}

TEST(TerminalPresenterTest, OtherKeysAndTheirSequencesDoNotCancel) {
  ProbeRun run({"--steps", "2000", "--step-ms", "5"});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitFor("[Cancel]"));
  run.Type("\x1b[A\x1bOPx q\r");  // arrow up, F1, letters, space, Enter
  ASSERT_TRUE(run.WaitFor("   5%")) << "the run stopped early";
  run.Type("c");
  int status = 0;
  ASSERT_TRUE(run.WaitForExit(status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST(TerminalPresenterTest, DescriptionIsCutToTheTextWidth) {
  ProbeRun run({"--steps", "1", "--step-ms", "1", "--description", std::string(200, 'x')});
  ASSERT_TRUE(run.Started());
  int status = 0;
  ASSERT_TRUE(run.WaitForExit(status));
  const std::string screen = ScreenText(run.Output());
  // 467 units of text in cells of 7 units: 67 cells, the last one the ellipsis.
  EXPECT_NE(screen.find(std::string(66, 'x') + "\xE2\x80\xA6"), std::string::npos);
  EXPECT_EQ(screen.find(std::string(67, 'x')), std::string::npos);
}

TEST(TerminalPresenterTest, FrameNarrowsToANarrowTerminal) {
  ProbeRun run({"--steps", "1", "--step-ms", "1", "--description", std::string(200, 'x')}, 40);
  ASSERT_TRUE(run.Started());
  int status = 0;
  ASSERT_TRUE(run.WaitForExit(status));
  const std::string screen = ScreenText(run.Output());
  const size_t border = screen.find("+- Encoding batch");
  ASSERT_NE(border, std::string::npos);
  EXPECT_EQ(screen.find('+', border + 1) - border + 1, 40u);
  EXPECT_NE(screen.find("x\xE2\x80\xA6"), std::string::npos);
  EXPECT_EQ(screen.find(std::string(40, 'x')), std::string::npos);
}

TEST(TerminalPresenterTest, TerminatingSignalRestoresTheTerminal) {
  ProbeRun run({"--steps", "100000", "--step-ms", "10"});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitFor("[Cancel]"));
  termios during{};
  ASSERT_EQ(tcgetattr(run.Master(), &during), 0);
  EXPECT_FALSE(during.c_lflag & ICANON);
  EXPECT_FALSE(during.c_lflag & ECHO);

  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(run.WaitForExit(status));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  const std::string& output = run.Output();
  const std::string restore = "\x1b[0m\x1b[?25h";
  ASSERT_GE(output.size(), restore.size());
  EXPECT_EQ(output.substr(output.size() - restore.size()), restore);
  termios after{};
  ASSERT_EQ(tcgetattr(run.Master(), &after), 0);
  EXPECT_TRUE(after.c_lflag & ICANON);
  EXPECT_TRUE(after.c_lflag & ECHO);
}

TEST(TerminalPresenterTest, NoColorSetMeansNoColourSequences) {
  const struct {
    const char* variable;
    bool coloured;
  } cases[] = {{"NO_COLOR=1", false}, {"NO_COLOR=", true}, {"NO_COLOR", true}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.variable);
    ProbeRun run({"--steps", "10", "--step-ms", "2"}, 80, {testCase.variable});
    ASSERT_TRUE(run.Started());
    int status = 0;
    ASSERT_TRUE(run.WaitForExit(status));
    EXPECT_NE(ScreenText(run.Output()).find("+- Encoding batch -"), std::string::npos);
    EXPECT_EQ(run.Output().find("\x1b[38;2;") != std::string::npos, testCase.coloured);
    EXPECT_EQ(run.Output().find("\x1b[48;2;") != std::string::npos, testCase.coloured);
  }
}

TEST(TerminalPresenterTest, ATerminalWithoutCursorMovementGetsPlainProgressLines) {
  for (const char* variable : {"TERM=dumb", "TERM"}) {
    SCOPED_TRACE(variable);
    // 1.2 seconds of progress: the first line, at most one more, and the final one.
    ProbeRun run({"--steps", "12", "--step-ms", "100"}, 80, {variable});
    ASSERT_TRUE(run.Started());
    int status = 0;
    ASSERT_TRUE(run.WaitForExit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string& output = run.Output();
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "no escape sequence at all";
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 3u);  // the first line, the final one, the probe's own
    EXPECT_LE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "Encoding batch: Encoding clip.mov 0%");
    EXPECT_EQ(lines[lines.size() - 2], "Encoding batch: Encoding clip.mov 100%");
    EXPECT_EQ(lines.back().rfind("completed, terminal restored", 0), 0u);
  }
}

}  // namespace
