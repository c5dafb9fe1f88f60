// A small program that runs a progress dialog on the terminal presenter, for
// the pseudo-terminal test and for trying the presenter by hand:
//
//   qelui_terminal_probe [--steps N] [--step-ms MS] [--description TEXT]
//
// A worker moves the bar N steps (one every MS milliseconds) and then closes
// the dialog. Exit status 0 when the run completed, 2 when it was cancelled
// (Esc, "c" or Ctrl-C); either way it then prints whether the terminal is back
// in its line mode, and how many frames were drawn. The presenter follows the
// environment's terminal conventions (NO_COLOR, TERM).

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <qelcore/threads/MainThread.h>
#include <qelcore/utility/Unicode.h>
#include <qelui/controls/UI_ProgressBar.h>
#include <qelui/controls/UI_StaticText.h>
#include <qelui/controls/UI_TextButton.h>
#include <qelui/ui/TerminalPresenter.h>
#include <qelui/ui/UI_Dialog.h>

namespace {

struct Options {
  int steps = 100;
  int stepMs = 20;
  std::string description = "Encoding clip.mov";
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--steps") == 0) options.steps = std::stoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--step-ms") == 0) options.stepMs = std::stoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--description") == 0) options.description = argv[i + 1];
  }
  return options;
}

template <class Node>
boost::intrusive_ptr<Node> AddNode(qelui::ui::UI_Node& parent, const char* id, qelui::ui::Rect bounds) {
  boost::intrusive_ptr<Node> node(new Node());
  node->SetID(id);
  node->SetBounds(bounds);
  parent.AddChild(node);
  return node;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  const auto loop = qelcore::threads::RegisterCurrentThreadAsMainThread();
  auto presenter =
      std::make_shared<qelui::ui::TerminalPresenter>(qelcore::os::Standard(qelcore::os::StandardStream::kInput),
                                                     qelcore::os::Standard(qelcore::os::StandardStream::kOutput),
                                                     qelui::ui::TerminalPresenter::OptionsFromEnvironment());
  qelui::ui::SetDefaultPresenter(presenter);

  boost::intrusive_ptr<qelui::ui::UI_Dialog> dialog(
      new qelui::ui::UI_Dialog(nullptr, nullptr, u"Encoding batch", true, false, qelui::ui::Size{494, 117}));
  const auto text = AddNode<qelui::controls::UI_StaticText>(*dialog, "UI_ProgressText", {14, 16, 467, 22});
  const auto bar = AddNode<qelui::controls::UI_ProgressBar>(*dialog, "UI_ProgressBar", {14, 53, 465, 19});
  const auto button = AddNode<qelui::controls::UI_TextButton>(*dialog, "UI_CancelButton", {206, 84, 80, 19});
  button->SetText(u"Cancel");
  dialog->SetCancelButton(button);
  text->SetValue(qelcore::utility::UTF8ToUTF16(options.description));
  bar->SetProgress(0, 1);

  std::atomic<bool> stop{false};
  std::thread worker([&] {
    for (int step = 1; step <= options.steps && !stop; ++step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(options.stepMs));
      bar->SetProgress(static_cast<float>(step), static_cast<float>(options.steps));
    }
    if (!stop) dialog->PostClose();
  });
  const int response = dialog->RunModal();
  stop = true;
  worker.join();

  termios modes{};
  const bool lineMode = tcgetattr(STDIN_FILENO, &modes) == 0 && (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO);
  std::printf("%s, terminal %s, %llu frames\n",
              response == qelui::ui::kDialogResponseCancel ? "cancelled" : "completed",
              lineMode ? "restored" : "NOT RESTORED", static_cast<unsigned long long>(presenter->FramesDrawn()));
  return response == qelui::ui::kDialogResponseCancel ? 2 : 0;
}
