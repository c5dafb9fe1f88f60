/*
 * Shows windows by painting them into GTK drawing areas, at a limited rate and with a count of the
 * paints. Show builds a GTK window and an entry for it; Invalidate marks the entry and posts a
 * task to the main loop, where SchedulePaint queues a redraw at once or starts a timer for the
 * next frame slot, and OnPaint finally clears the mark and paints. The mutex lets Invalidate
 * search the entries from other threads while the main thread adds, removes and paints them.
 */
#include "PaintedWindowPresenter.h"

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include <qelcore/Error.h>
#include <qelcore/threads/MainThread.h>
#include <qelcore/utility/Unicode.h>
#include <qelui/gtk/CairoSurface.h>
#include <qelui/gtk/WindowPainter.h>
#include <qelui/scribe/Scribe.h>
#include <qelui/ui/OS_Window.h>
#include <qelui/ui/UI_Dialog.h>

namespace ozr::bench {
namespace {

using Clock = std::chrono::steady_clock;
// Integer division drops the fraction: a limit of 60 would give 16666 microseconds.
constexpr auto kFrameInterval = std::chrono::microseconds(1000000 / qelui::gtk::GtkPresenter::kMaxFramesPerSecond);

}  // namespace

// The presenter's state, shared with the tasks it posts to the main loop
// (which hold it weakly, so a task that outlives the presenter does nothing).
class PaintedWindowPresenter::Core : public std::enable_shared_from_this<Core> {
 public:
  // One window on the display; its GTK window belongs to GTK until destroyed.
  struct Shown {
    Core* core;
    // Not owned: OnPaint dereferences it, so the window must stay alive until it is hidden.
    const qelui::ui::OS_Window* window;
    GtkWidget* gtkWindow = nullptr;
    GtkWidget* area = nullptr;
    guint timer = 0;              // main thread: a deferred paint
    bool paintPending = false;    // guarded by core->mutex_
    Clock::time_point lastPaint;  // guarded by core->mutex_
  };

  explicit Core(qelui::gtk::CairoSupplier& supplier) : supplier_(supplier) {}

  ~Core() {
    while (!shown_.empty()) Destroy(shown_.back().get());
  }

  void Show(qelui::ui::OS_Window& window) {
    auto entry = std::make_unique<Shown>();
    // Stays valid after the entry moves into the list, and when the list grows: only the owning
    // pointers move, not the Shown.
    Shown* const shown = entry.get();
    shown->core = this;
    shown->window = &window;
    shown->gtkWindow = gtk_window_new();
    GtkWidget* header = gtk_header_bar_new();
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header), ":close");
    gtk_window_set_titlebar(GTK_WINDOW(shown->gtkWindow), header);
    gtk_window_set_title(GTK_WINDOW(shown->gtkWindow), qelcore::utility::UTF16ToUTF8(window.GetTitle()).c_str());
    const auto* dialog = dynamic_cast<const qelui::ui::UI_Dialog*>(&window);
    gtk_window_set_resizable(GTK_WINDOW(shown->gtkWindow), dialog && dialog->IsResizable());
    // TRUE stops GTK's default handling, which would destroy the window and leave the entry with
    // dangling widget pointers.
    g_signal_connect(shown->gtkWindow, "close-request",
                     G_CALLBACK(+[](GtkWindow*, gpointer) -> gboolean { return TRUE; }), nullptr);

    shown->area = gtk_drawing_area_new();
    const qelui::ui::Rect& bounds = window.GetBounds();
    // Rounded up so that a fractional size is not cut off: 300.2 units get 301 pixels.
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(shown->area), static_cast<int>(std::ceil(bounds.width)));
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(shown->area), static_cast<int>(std::ceil(bounds.height)));
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(shown->area), &Core::OnPaint, shown, nullptr);
    gtk_window_set_child(GTK_WINDOW(shown->gtkWindow), shown->area);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shown_.push_back(std::move(entry));
    }
    gtk_window_present(GTK_WINDOW(shown->gtkWindow));
  }

  void Hide(const qelui::ui::OS_Window& window) noexcept {
    if (Shown* shown = Find(&window)) Destroy(shown);
  }

  void Invalidate(const qelui::ui::OS_Window& window) noexcept {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Shown* shown = FindLocked(&window);
      // Ten invalidations before a paint post one task; the other nine return here.
      if (!shown || shown->paintPending) return;
      shown->paintPending = true;
    }
    const auto loop = qelcore::threads::GetMainThreadExecutor();
    if (!loop) return;
    // The task uses the window's address only to look up its entry, so a window hidden meanwhile
    // is simply not found.
    loop->Post([weak = weak_from_this(), window = &window] {
      if (const auto core = weak.lock()) core->SchedulePaint(window);
    });
  }

  std::uint64_t Frames() const { return frames_.load(std::memory_order_relaxed); }

 private:
  // The entry of window, null when it is not shown; the caller holds mutex_.
  Shown* FindLocked(const qelui::ui::OS_Window* window) {
    for (const auto& entry : shown_)
      if (entry->window == window) return entry.get();
    return nullptr;
  }

  Shown* Find(const qelui::ui::OS_Window* window) {
    std::lock_guard<std::mutex> lock(mutex_);
    return FindLocked(window);
  }

  // Main thread: a paint at the next frame slot.
  void SchedulePaint(const qelui::ui::OS_Window* window) {
    Shown* shown = Find(window);
    // A running timer already leads to a paint, and a second would overwrite the id that Destroy
    // needs.
    if (!shown || shown->timer) return;
    Clock::time_point due;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      due = shown->lastPaint + kFrameInterval;
    }
    // Rounded up so that the timer does not fire before the slot: 3.2 ms left becomes 4.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    if (wait.count() <= 0) {
      gtk_widget_queue_draw(shown->area);
      return;
    }
    shown->timer = g_timeout_add(static_cast<guint>(wait.count()), &Core::OnPaintDue, shown);
  }

  void Destroy(Shown* shown) noexcept {
    // The timer and the draw function both hold this raw pointer, so both are detached before the
    // entry is freed.
    if (shown->timer) g_source_remove(shown->timer);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(shown->area), nullptr, nullptr, nullptr);
    gtk_window_destroy(GTK_WINDOW(shown->gtkWindow));
    gdk_display_flush(gdk_display_get_default());
    // Locked only now: the mutex is not recursive, and the GTK calls above run without it.
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(shown_, [&](const std::unique_ptr<Shown>& entry) { return entry.get() == shown; });
  }

  static gboolean OnPaintDue(gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    // The source ends with this call; a stale id would make SchedulePaint refuse later paints and
    // Destroy remove a source that is gone.
    shown->timer = 0;
    gtk_widget_queue_draw(shown->area);
    return G_SOURCE_REMOVE;
  }

  static void OnPaint(GtkDrawingArea*, cairo_t* context, int width, int height, gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    Core& core = *shown->core;
    {
      std::lock_guard<std::mutex> lock(core.mutex_);
      // Cleared before painting, so an invalidation that arrives during the paint posts a new task
      // instead of being lost.
      shown->paintPending = false;
      shown->lastPaint = Clock::now();
    }
    // Counted before the attempt, so a paint that throws counts too.
    core.frames_.fetch_add(1, std::memory_order_relaxed);
    try {
      qelui::gtk::CairoSurface surface(core.supplier_, context, width, height);
      qelui::scribe::Scribe scribe(&core.supplier_, &surface);
      qelui::gtk::PaintWindow(*shown->window, scribe, 1);
    } catch (const std::exception& error) {
      // Nothing may leave a GTK callback; the next paint tries again.
      g_warning("painting a window failed: %s", error.what());
    }
  }

  qelui::gtk::CairoSupplier& supplier_;
  std::atomic<std::uint64_t> frames_{0};
  std::mutex mutex_;
  std::vector<std::unique_ptr<Shown>> shown_;  // the list guarded by mutex_
};

PaintedWindowPresenter::PaintedWindowPresenter(std::shared_ptr<qelui::gtk::GtkPresenter> gtk) : gtk_(std::move(gtk)) {
  if (!gtk_) throw qelcore::Error("PaintedWindowPresenter: made without a GtkPresenter");
  // Must be owned by a shared_ptr, or weak_from_this in Invalidate would give an empty pointer and
  // no posted task would paint.
  core_ = std::make_shared<Core>(supplier_);
}

// Members go in reverse order: the core destroys its windows while the supplier it refers to and
// the GtkPresenter still exist.
PaintedWindowPresenter::~PaintedWindowPresenter() = default;

void PaintedWindowPresenter::Show(qelui::ui::OS_Window& window) { core_->Show(window); }

void PaintedWindowPresenter::Hide(qelui::ui::OS_Window& window) noexcept { core_->Hide(window); }

void PaintedWindowPresenter::Invalidate(const qelui::ui::OS_Window& window) noexcept { core_->Invalidate(window); }

std::uint64_t PaintedWindowPresenter::FramesDrawn() const { return core_->Frames(); }

}  // namespace ozr::bench
