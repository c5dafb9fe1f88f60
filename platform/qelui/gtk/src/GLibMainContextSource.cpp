#include "GLibMainContextSource.h"

namespace qelui::gtk {

GLibMainContextSource::GLibMainContextSource() : context_(g_main_context_ref(g_main_context_default())) {}

GLibMainContextSource::~GLibMainContextSource() { g_main_context_unref(context_); }

void GLibMainContextSource::Serve(int timeoutMs) {
  if (timeoutMs == 0) {
    g_main_context_iteration(context_, FALSE);
    return;
  }
  // A limited wait is a timer source of its own in the context, gone after
  // the iteration whichever way it ends.
  GSource* timer = nullptr;
  if (timeoutMs > 0) {
    timer = g_timeout_source_new(static_cast<guint>(timeoutMs));
    g_source_set_callback(
        timer, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(timer, context_);
  }
  g_main_context_iteration(context_, TRUE);
  if (timer) {
    g_source_destroy(timer);
    g_source_unref(timer);
  }
}

void GLibMainContextSource::Interrupt() noexcept { g_main_context_wakeup(context_); }

}  // namespace qelui::gtk
