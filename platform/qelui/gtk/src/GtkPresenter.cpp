#include <qelui/gtk/GtkPresenter.h>

#include <gtk/gtk.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <vector>

#include <boost/pointer_cast.hpp>
#include <boost/weak_ptr.hpp>

#include <qelcore/Error.h>
#include <qelcore/threads/AsyncEventLoopAdaptor.h>
#include <qelcore/threads/MainThread.h>
#include <qelcore/threads/Mutex.h>
#include <qelcore/utility/Unicode.h>
#include <qelui/controls/UI_Button.h>
#include <qelui/ui/UI_Dialog.h>

#include "DesktopAccessibility.h"
#include "GLibMainContextSource.h"
#include "NodeWidgets.h"
#include "WindowPlacement.h"

namespace qelui::gtk {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameInterval = std::chrono::microseconds(1000000 / GtkPresenter::kMaxFramesPerSecond);

boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor> MainLoop() {
  return boost::dynamic_pointer_cast<qelcore::threads::AsyncEventLoopAdaptor>(
      qelcore::threads::GetMainThreadExecutor());
}

// Screen readers and the window manager name an application by GLib's program
// name; a host that set none is named by its program file.
void NameTheProgramWhenUnnamed() {
  if (!g_get_prgname() && program_invocation_short_name && *program_invocation_short_name)
    g_set_prgname(program_invocation_short_name);
}

}  // namespace

// The presenter's state, shared with the tasks it posts to the main loop
// (which hold it weakly, so a task that outlives the presenter does nothing).
class GtkPresenter::Core : public std::enable_shared_from_this<Core> {
 public:
  // One window on the display. The GTK objects belong to GTK's window list
  // until the window is destroyed; signals reach the entry by plain pointer,
  // and are cut before the entry goes.
  struct Shown {
    Core* core;
    ui::OS_Window* window;
    GtkWidget* gtkWindow = nullptr;
    std::unique_ptr<NodeWidgets> widgets;
    GtkEventController* keys = nullptr;
    GdkSurface* surface = nullptr;  // while it is to be centred
    guint timer = 0;                // main thread: a deferred update
    // Guarded by core->mutex_ (not annotated: the analysis cannot tell that
    // `core` is the presenter whose mutex_ its users hold).
    bool updatePending = false;
    Clock::time_point lastUpdate;
  };

  explicit Core(CairoSupplier& supplier) : supplier_(supplier) {}

  ~Core() {
    while (!shown_.empty()) Destroy(shown_.back().get());
  }

  void Show(ui::OS_Window& window) {
    auto entry = std::make_unique<Shown>();
    entry->core = this;
    entry->window = &window;
    Shown* const shown = entry.get();

    GtkWidget* gtkWindow = gtk_window_new();
    shown->gtkWindow = gtkWindow;
    GtkWidget* header = gtk_header_bar_new();
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header), ":close");
    gtk_window_set_titlebar(GTK_WINDOW(gtkWindow), header);
    gtk_window_set_title(GTK_WINDOW(gtkWindow), qelcore::utility::UTF16ToUTF8(window.GetTitle()).c_str());
    const auto* dialog = dynamic_cast<const ui::UI_Dialog*>(&window);
    gtk_window_set_resizable(GTK_WINDOW(gtkWindow), dialog && dialog->IsResizable());
    if (dialog && dialog->IsModal()) gtk_window_set_modal(GTK_WINDOW(gtkWindow), TRUE);
    Shown* const parent = Find(window.GetParentWindow());
    if (parent) gtk_window_set_transient_for(GTK_WINDOW(gtkWindow), GTK_WINDOW(parent->gtkWindow));

    // The layout's width is the window's; heights are the toolkit's own.
    gtk_window_set_default_size(GTK_WINDOW(gtkWindow),
                                static_cast<int>(std::ceil(window.GetBounds().width * kPixelsPerUnit)), -1);
    shown->widgets = std::make_unique<NodeWidgets>(
        window, dialog ? dialog->GetCancelButton().get() : nullptr, supplier_, kPixelsPerUnit,
        [this, window = &window](const boost::intrusive_ptr<controls::UI_Button>& button) {
          // The button is held by the task, so it outlives a tree changed meanwhile.
          Post([window, button](Core& core) {
            if (core.Find(window)) button->Click();
          });
        },
        &frames_);
    gtk_window_set_child(GTK_WINDOW(gtkWindow), shown->widgets->Root());
    // The keyboard starts on Cancel; nothing is the default, so a Return
    // acts only on the button that has the focus.
    if (GtkWidget* cancel = shown->widgets->CancelWidget()) gtk_window_set_focus(GTK_WINDOW(gtkWindow), cancel);

    shown->keys = gtk_event_controller_key_new();
    g_signal_connect(shown->keys, "key-pressed", G_CALLBACK(&Core::OnKeyPressed), shown);
    gtk_widget_add_controller(gtkWindow, shown->keys);
    g_signal_connect(gtkWindow, "close-request", G_CALLBACK(&Core::OnCloseRequest), shown);

    {
      qelcore::threads::MutexLock lock(mutex_);
      shown_.push_back(std::move(entry));
    }
    gtk_window_present(GTK_WINDOW(gtkWindow));
    // Without a parent to sit over, the window goes to the middle of the
    // screen once its size is known.
    if (!parent) {
      shown->surface = gtk_native_get_surface(GTK_NATIVE(gtkWindow));
      g_signal_connect(shown->surface, "layout", G_CALLBACK(&Core::OnFirstLayout), shown);
    }
  }

  void Hide(ui::OS_Window& window) noexcept {
    if (Shown* shown = Find(&window)) Destroy(shown);
  }

  void Invalidate(const ui::OS_Window& window) noexcept {
    {
      qelcore::threads::MutexLock lock(mutex_);
      Shown* shown = FindLocked(&window);
      if (!shown || shown->updatePending) return;
      shown->updatePending = true;
    }
    Post([window = &window](Core& core) { core.ScheduleUpdate(window); });
  }

  std::uint64_t Frames() const { return frames_.load(std::memory_order_relaxed); }

 private:
  // The entry of window, null when it is not shown.
  Shown* FindLocked(const ui::OS_Window* window) QEL_REQUIRES(mutex_) {
    for (const auto& entry : shown_)
      if (entry->window == window) return entry.get();
    return nullptr;
  }

  // Main thread: the entry of window, null when it is not shown.
  Shown* Find(const ui::OS_Window* window) {
    qelcore::threads::MutexLock lock(mutex_);
    return FindLocked(window);
  }

  // Main thread: the widgets brought up to date at the next frame slot.
  void ScheduleUpdate(const ui::OS_Window* window) {
    Shown* shown = Find(window);
    if (!shown || shown->timer) return;
    Clock::time_point due;
    {
      qelcore::threads::MutexLock lock(mutex_);
      due = shown->lastUpdate + kFrameInterval;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    if (wait.count() <= 0) {
      Update(*shown);
      return;
    }
    shown->timer = g_timeout_add(static_cast<guint>(wait.count()), &Core::OnUpdateDue, shown);
  }

  // Main thread: the widgets take their nodes' state; changes made from now
  // on ask for another update. Called from GLib's callbacks too, so nothing
  // leaves it: an update that fails is logged, and the next change tries
  // again.
  void Update(Shown& shown) noexcept {
    {
      qelcore::threads::MutexLock lock(mutex_);
      shown.updatePending = false;
      shown.lastUpdate = Clock::now();
    }
    try {
      shown.widgets->Update();
    } catch (const std::exception& error) {
      g_warning("updating a window failed: %s", error.what());
    }
  }

  void Destroy(Shown* shown) noexcept {
    if (shown->timer) g_source_remove(shown->timer);
    shown->widgets->Disconnect();
    g_signal_handlers_disconnect_by_data(shown->keys, shown);
    g_signal_handlers_disconnect_by_data(shown->gtkWindow, shown);
    if (shown->surface) g_signal_handlers_disconnect_by_data(shown->surface, shown);
    gtk_window_destroy(GTK_WINDOW(shown->gtkWindow));
    // The display hears of it now, not at the next time GTK is served.
    gdk_display_flush(gdk_display_get_default());
    qelcore::threads::MutexLock lock(mutex_);
    std::erase_if(shown_, [&](const std::unique_ptr<Shown>& entry) { return entry.get() == shown; });
  }

  // Runs task on the main loop, in order with the work posted there, if the
  // presenter still exists then.
  template <typename Task>
  void Post(Task task) {
    const auto loop = qelcore::threads::GetMainThreadExecutor();
    if (!loop) return;
    loop->Post([weak = weak_from_this(), task = std::move(task)] {
      if (const auto core = weak.lock()) task(*core);
    });
  }

  // A cancel request of the window, as a task.
  void PostCancelRequest(const ui::OS_Window* window) {
    Post([window](Core& core) {
      if (Shown* shown = core.Find(window)) shown->window->OnCancelRequest();
    });
  }

  static void OnFirstLayout(GdkSurface* surface, int width, int height, gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    g_signal_handlers_disconnect_by_func(surface, reinterpret_cast<gpointer>(&Core::OnFirstLayout), shown);
    shown->surface = nullptr;
    window_placement::CentreOnItsMonitor(surface, width, height);
  }

  static gboolean OnUpdateDue(gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    shown->timer = 0;
    shown->core->Update(*shown);
    return G_SOURCE_REMOVE;
  }

  static gboolean OnKeyPressed(GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    if (key != GDK_KEY_Escape) return FALSE;
    shown->core->PostCancelRequest(shown->window);
    return TRUE;
  }

  // The window stays until its owner hides it: closing is only a request.
  static gboolean OnCloseRequest(GtkWindow*, gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    shown->core->PostCancelRequest(shown->window);
    return TRUE;
  }

  CairoSupplier& supplier_;
  std::atomic<std::uint64_t> frames_{0};
  qelcore::threads::Mutex mutex_;
  std::vector<std::unique_ptr<Shown>> shown_ QEL_GUARDED_BY(mutex_);  // back to front; the list only
};

// The main loop's service of GTK's main context: one per main loop, shared by
// the presenters that live at once; the last one to go stops it.
class GtkPresenter::Service {
 public:
  explicit Service(const boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor>& loop) : loop_(loop) {
    loop->SetEventSource(&source_);
  }
  ~Service() {
    if (const auto loop = loop_.lock()) loop->SetEventSource(nullptr);
  }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // The service of loop, made when there is none.
  static std::shared_ptr<Service> For(const boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor>& loop) {
    // Main thread only, like every presenter call that gets here.
    static std::weak_ptr<Service> current;
    auto service = current.lock();
    if (!service || service->loop_.lock() != loop) {
      service = std::make_shared<Service>(loop);
      current = service;
    }
    return service;
  }

 private:
  const boost::weak_ptr<qelcore::threads::AsyncEventLoopAdaptor> loop_;
  GLibMainContextSource source_;
};

GtkPresenter::GtkPresenter() {
  if (!qelcore::threads::CurrentThreadIsMainThread()) throw qelcore::Error("GtkPresenter: made off the main thread");
  const auto loop = MainLoop();
  if (!loop) throw qelcore::Error("GtkPresenter: the main thread has no event loop");
  NameTheProgramWhenUnnamed();
  if (!gtk_init_check()) throw qelcore::Error("GtkPresenter: cannot open a display");
  PrepareGtkAccessibility(gdk_display_get_default());
  service_ = Service::For(loop);
  core_ = std::make_shared<Core>(supplier_);
}

GtkPresenter::~GtkPresenter() = default;

void GtkPresenter::Show(ui::OS_Window& window) { core_->Show(window); }

void GtkPresenter::Hide(ui::OS_Window& window) noexcept { core_->Hide(window); }

void GtkPresenter::Invalidate(const ui::OS_Window& window) noexcept { core_->Invalidate(window); }

std::uint64_t GtkPresenter::FramesDrawn() const { return core_->Frames(); }

}  // namespace qelui::gtk
