#pragma once

#include <glib.h>

#include <qelcore/threads/EventSource.h>

namespace qelui::gtk {

// GLib's default main context (GTK's) as an event source of the main thread's
// loop: Serve runs one iteration of the context, Interrupt wakes it. Made and
// served on the main thread, which thereby owns the context.
class GLibMainContextSource : public qelcore::threads::EventSource {
 public:
  GLibMainContextSource();
  ~GLibMainContextSource() override;

  void Serve(int timeoutMs) override;
  void Interrupt() noexcept override;

 private:
  GMainContext* const context_;  // a reference of our own
};

}  // namespace qelui::gtk
