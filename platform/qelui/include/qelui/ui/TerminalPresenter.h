#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <qelcore/os/FileHandle.h>
#include <qelui/Export.h>
#include <qelui/scribe/CellSupplier.h>
#include <qelui/ui/Presenter.h>

namespace qelui::ui {

// Shows windows on a character terminal with ANSI sequences: the window in
// front is drawn in a frame with its title in the top border, below the line
// where the cursor was, and redrawn as its controls change, at most
// kMaxFramesPerSecond times a second however fast they change. The frame is
// drawn in the theme's window text colour on the window background. When a
// window is hidden with another still shown, its final state is drawn before
// it goes; when the last one is hidden, its frame is erased (the cursor back
// at the frame's first line), so what the program prints next takes its
// place. Text is measured in character cells, the layout's float units
// scaled to cells (and narrowed to fit the terminal).
//
// While a window is shown the terminal is in key-at-a-time mode: Esc, "c" and
// Ctrl-C become a cancel request of the window in front (its Cancel button's
// click), posted to the main thread's loop. The terminal's modes and cursor
// are restored when the last window is hidden, and also when the process ends
// through exit or a terminating signal meanwhile.
//
// Terminal conventions (Options): without colour the frame is drawn in the
// terminal's own colours; on a terminal that cannot move the cursor the
// window is written as a plain status line instead (StatusLine: its title,
// texts and percentages), at most once every kSecondsPerLine seconds and only
// when it changed, its final state when it is hidden (lines stay: nothing is
// erased).
//
// The files are not owned; they must stay open for the presenter's
// life. Show and Hide on the main thread; Invalidate from any thread. One
// terminal presenter at a time per terminal.
class QELUI_API TerminalPresenter : public Presenter {
 public:
  static constexpr int kMaxFramesPerSecond = 30;
  static constexpr int kSecondsPerLine = 2;

  struct Options {
    bool colour = true;  // false: no colour sequences at all
    bool redraw = true;  // false: plain status lines, no cursor movement
  };

  // What the environment asks of a program on this terminal: no colour when
  // NO_COLOR is set to anything but the empty text; plain lines when TERM is
  // unset, empty or "dumb".
  static Options OptionsFromEnvironment();

  // An empty `input` reads no keys.
  TerminalPresenter(qelcore::os::FileRef input, qelcore::os::FileRef output);
  TerminalPresenter(qelcore::os::FileRef input, qelcore::os::FileRef output, Options options);
  ~TerminalPresenter() override;

  scribe::SupplierInterface* GetDrawSupplier() override { return &supplier_; }
  void Show(OS_Window& window) override;
  void Hide(OS_Window& window) noexcept override;
  void Invalidate(const OS_Window& window) noexcept override;

  // The frames written to the terminal so far.
  std::uint64_t FramesDrawn() const;

 private:
  class Core;

  scribe::CellSupplier supplier_;
  std::shared_ptr<Core> core_;
};

}  // namespace qelui::ui
