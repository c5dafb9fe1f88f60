/*
 * Shows windows on a text terminal, as a redrawn frame or, without cursor movement, as status
 * lines. Invalidate marks the front window dirty and wakes the terminal thread; that thread waits
 * for the next frame slot and posts DrawFront to the main thread, where the drawing happens. The
 * same thread reads keys and posts CancelFront. mutex_ guards what the threads share, while the
 * surface and line last written belong to the main thread. The thread and the key mode last from
 * the first window shown to the last one hidden.
 */
#include <qelui/ui/TerminalPresenter.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <qelcore/threads/MainThread.h>
#include <qelcore/threads/Mutex.h>
#include <qelui/ui/OS_Window.h>

#include "Terminal.h"
#include "ui/TerminalFrame.h"
#include "ui/TerminalIO.h"
#include "ui/TerminalKeys.h"

namespace qelui::ui {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameInterval = std::chrono::microseconds(1000000 / TerminalPresenter::kMaxFramesPerSecond);
constexpr auto kLineInterval = std::chrono::seconds(TerminalPresenter::kSecondsPerLine);

}  // namespace

// The presenter's state, shared with the tasks it posts to the main loop
// (which hold it weakly, so a task that outlives the presenter does nothing),
// and its terminal thread, which waits for keys and for the next frame slot.
class TerminalPresenter::Core : public std::enable_shared_from_this<Core> {
 public:
  Core(qelcore::os::FileRef input, qelcore::os::FileRef output, Options options, scribe::CellSupplier& supplier)
      : input_(input),
        output_(output),
        options_(options),
        interval_(options.redraw ? std::chrono::duration_cast<Clock::duration>(kFrameInterval)
                                 : std::chrono::duration_cast<Clock::duration>(kLineInterval)),
        supplier_(supplier) {}

  // The thread uses a plain this, so it must be joined before the members go.
  ~Core() { StopThread(); }

  void Show(OS_Window& window) {
    bool first;
    {
      qelcore::threads::MutexLock lock(mutex_);
      first = shown_.empty();
      shown_.push_back(&window);
      // A pending change of the window being covered needs no frame now: hiding the new front
      // window has the one behind it drawn anew.
      dirty_ = false;
    }
    try {
      if (first) {
        terminal::EnterKeyMode(input_, options_.redraw ? output_ : qelcore::os::FileRef());
        // Nothing from an earlier session is left on the screen to build on, so the frame starts
        // from nothing and a repeated status line is written again.
        reservedRows_ = 0;
        lastSurface_.reset();
        lastLine_.clear();
      }
      WriteFrame(window);
      // Comes last, so that a throw from the first frame leaves no thread running.
      if (first) StartThread();
    } catch (...) {
      // Not shown after all: no Hide will come for it.
      {
        qelcore::threads::MutexLock lock(mutex_);
        shown_.pop_back();
      }
      if (first) terminal::LeaveKeyMode();
      throw;
    }
  }

  void Hide(OS_Window& window) noexcept {
    bool wasFront;
    bool drawFinal;
    Clock::time_point due;
    {
      qelcore::threads::MutexLock lock(mutex_);
      const auto found = std::find(shown_.begin(), shown_.end(), &window);
      if (found == shown_.end()) return;
      wasFront = std::next(found) == shown_.end();
      // The last window of a redrawn terminal is erased instead.
      drawFinal = wasFront && dirty_ && !(shown_.size() == 1 && options_.redraw);
      due = lastFrame_ + interval_;
    }
    if (drawFinal) {
      // The final state is always drawn, within the frame rate like any other
      // (a status line, written only when it changed, goes at once).
      if (options_.redraw) std::this_thread::sleep_until(due);
      WriteFrame(window);
    }
    bool last;
    {
      qelcore::threads::MutexLock lock(mutex_);
      shown_.erase(std::find(shown_.begin(), shown_.end(), &window));
      last = shown_.empty();
      dirty_ = !last && wasFront;  // the window now in front is drawn anew
    }
    if (last) {
      // The thread reads the input, so it has to end before key mode is left.
      StopThread();
      if (options_.redraw) {
        // Goes by the rows reserved, not by the last surface, so that rows of a taller earlier
        // frame are cleared too.
        terminal::WriteAll(output_, terminal_frame::Erase(reservedRows_));
        reservedRows_ = 0;
        lastSurface_.reset();
      }
      terminal::LeaveKeyMode();
    } else if (wasFront) {
      wake_.Wake();
    }
  }

  void Invalidate(const OS_Window& window) noexcept {
    {
      qelcore::threads::MutexLock lock(mutex_);
      // Further changes before the next frame return here, so a burst of them costs one wake.
      // Windows behind the front one are not drawn.
      if (dirty_ || shown_.empty() || shown_.back() != &window) return;
      dirty_ = true;
    }
    wake_.Wake();
  }

  std::uint64_t Frames() const { return frames_.load(std::memory_order_relaxed); }

 private:
  // Main thread: draws the window in front if it still is.
  void DrawFront() {
    OS_Window* front;
    {
      qelcore::threads::MutexLock lock(mutex_);
      // Cleared before the early return, or no further draw could be posted.
      drawPosted_ = false;
      if (shown_.empty() || !dirty_) return;
      // The pointer is used after the lock is released, which relies on windows being hidden on
      // this same thread.
      front = shown_.back();
    }
    WriteFrame(*front);
  }

  // Main thread: the cancel key for the window in front.
  void CancelFront() {
    OS_Window* front;
    {
      qelcore::threads::MutexLock lock(mutex_);
      if (shown_.empty()) return;
      front = shown_.back();
    }
    // Called without the mutex, since the handler may hide the window and Hide takes it.
    front->OnCancelRequest();
  }

  // Main thread.
  void WriteFrame(const OS_Window& window) {
    {
      qelcore::threads::MutexLock lock(mutex_);
      // Cleared before the window is read: a change made during the drawing sets it again and gets
      // a frame of its own.
      dirty_ = false;
      lastFrame_ = Clock::now();
    }
    if (!options_.redraw) {
      std::string line = terminal_frame::StatusLine(window);
      if (line == lastLine_) return;
      terminal::WriteAll(output_, line + "\n");
      lastLine_ = std::move(line);
      frames_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    const terminal::Size size = terminal::QuerySize(output_);
    std::unique_ptr<scribe::CellSurface> surface = terminal_frame::Render(window, supplier_, size.columns);
    std::string bytes;
    // Line feeds make room, scrolling if needed, and leave the cursor on the line below the frame,
    // where Encode expects it. Growing from 9 to 11 rows adds 2; Encode then goes up 11 and
    // reaches the same first line.
    if (surface->Height() > reservedRows_) {
      bytes.append(static_cast<size_t>(surface->Height() - reservedRows_), '\n');
      reservedRows_ = surface->Height();
    }
    bytes += terminal_frame::Encode(lastSurface_.get(), *surface, options_.colour);
    terminal::WriteAll(output_, bytes);
    lastSurface_ = std::move(surface);
    frames_.fetch_add(1, std::memory_order_relaxed);
  }

  // The locked pointer keeps the core alive while the task runs. RunTerminalThread may call this
  // with mutex_ held, so the executor must queue the task rather than run it at once.
  void Post(void (Core::*task)()) {
    const auto loop = qelcore::threads::GetMainThreadExecutor();
    if (!loop) return;
    loop->Post([weak = weak_from_this(), task] {
      if (const auto core = weak.lock()) ((*core).*task)();
    });
  }

  void StartThread() {
    {
      qelcore::threads::MutexLock lock(mutex_);
      stopping_ = false;
    }
    thread_ = std::thread([this] { RunTerminalThread(); });
  }

  // Must be called without mutex_, which the thread needs to see stopping_. The wake ends a wait
  // that may have no time limit.
  void StopThread() noexcept {
    if (!thread_.joinable()) return;
    {
      qelcore::threads::MutexLock lock(mutex_);
      stopping_ = true;
    }
    wake_.Wake();
    thread_.join();
  }

  void RunTerminalThread() {
    bool inputOpen = input_.IsOpen();
    for (;;) {
      // No time limit by default: with nothing to draw, or a draw already posted, only a wake or
      // input matters.
      int timeoutMs = -1;
      {
        qelcore::threads::MutexLock lock(mutex_);
        if (stopping_) return;
        if (dirty_ && !drawPosted_) {
          const auto wait = lastFrame_ + interval_ - Clock::now();
          if (wait <= Clock::duration::zero()) {
            drawPosted_ = true;
            Post(&Core::DrawFront);
          } else {
            // Rounded up: a wait of 0.4 ms becomes 1, whereas 0 would make the loop spin until the
            // slot comes.
            timeoutMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
          }
        }
      }
      switch (terminal::WaitForInput(inputOpen ? input_ : qelcore::os::FileRef(), wake_, timeoutMs)) {
        case terminal::Readiness::kWake:
          wake_.Drain();
          break;
        case terminal::Readiness::kInput: {
          char buffer[256];
          const int count = terminal::ReadSome(input_, buffer, sizeof buffer);
          if (count == 0) {
            // An input at its end would be ready at once each time, so from here on only the wake
            // is waited for.
            inputOpen = false;
          } else if (terminal_keys::HoldsCancelKey(std::string_view(buffer, static_cast<size_t>(count)))) {
            Post(&Core::CancelFront);
          }
          break;
        }
        case terminal::Readiness::kInputClosed:
          inputOpen = false;
          break;
        case terminal::Readiness::kTimeout:
          break;
      }
    }
  }

  const qelcore::os::FileRef input_;
  const qelcore::os::FileRef output_;
  const Options options_;
  const Clock::duration interval_;  // between frames (or status lines)
  scribe::CellSupplier& supplier_;
  terminal::WakePipe wake_;
  std::thread thread_;
  std::atomic<std::uint64_t> frames_{0};

  qelcore::threads::Mutex mutex_;
  std::vector<OS_Window*> shown_ QEL_GUARDED_BY(mutex_);  // back to front
  bool dirty_ QEL_GUARDED_BY(mutex_) = false;             // the front window changed since its last frame
  bool drawPosted_ QEL_GUARDED_BY(mutex_) = false;        // a draw task is queued
  bool stopping_ QEL_GUARDED_BY(mutex_) = false;
  Clock::time_point lastFrame_ QEL_GUARDED_BY(mutex_);

  // Main thread only.
  int reservedRows_ = 0;
  std::unique_ptr<scribe::CellSurface> lastSurface_;
  std::string lastLine_;
};

TerminalPresenter::Options TerminalPresenter::OptionsFromEnvironment() {
  const char* noColor = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  const std::string_view termName = term ? term : "";
  // NO_COLOR counts only when it is not empty. A missing or empty TERM is treated like "dumb" and
  // gives status lines.
  return Options{.colour = !noColor || !*noColor, .redraw = !termName.empty() && termName != "dumb"};
}

TerminalPresenter::TerminalPresenter(qelcore::os::FileRef input, qelcore::os::FileRef output)
    : TerminalPresenter(input, output, Options{}) {}

// The core keeps a reference to supplier_, so the supplier must live as long as the core draws.
TerminalPresenter::TerminalPresenter(qelcore::os::FileRef input, qelcore::os::FileRef output, Options options)
    : core_(std::make_shared<Core>(input, output, options, supplier_)) {}

TerminalPresenter::~TerminalPresenter() = default;

void TerminalPresenter::Show(OS_Window& window) { core_->Show(window); }

void TerminalPresenter::Hide(OS_Window& window) noexcept { core_->Hide(window); }

void TerminalPresenter::Invalidate(const OS_Window& window) noexcept { core_->Invalidate(window); }

std::uint64_t TerminalPresenter::FramesDrawn() const { return core_->Frames(); }

}  // namespace qelui::ui
