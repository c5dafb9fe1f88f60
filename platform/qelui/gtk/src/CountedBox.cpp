/*
 * Defines a GTK box that counts how often it is drawn. Its class setup replaces the snapshot
 * handler with one that adds to a counter lent by the caller and then chains to GtkBox.
 */
#include "CountedBox.h"

namespace qelui::gtk {
namespace {

struct CountedBox {
  // The parent instance must come first, since GObject treats a pointer to this struct as a
  // pointer to GtkBox.
  GtkBox parent;
  std::atomic<std::uint64_t>* drawn;
};

struct CountedBoxClass {
  GtkBoxClass parent;
};

G_DEFINE_TYPE(CountedBox, qelui_counted_box, GTK_TYPE_BOX)

void qelui_counted_box_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
  auto* box = reinterpret_cast<CountedBox*>(widget);
  if (box->drawn) box->drawn->fetch_add(1, std::memory_order_relaxed);
  // GtkBox's handler draws the children; without this call the box would stay empty.
  GTK_WIDGET_CLASS(qelui_counted_box_parent_class)->snapshot(widget, snapshot);
}

void qelui_counted_box_class_init(CountedBoxClass* type) {
  GTK_WIDGET_CLASS(type)->snapshot = &qelui_counted_box_snapshot;
}

void qelui_counted_box_init(CountedBox* box) { box->drawn = nullptr; }

}  // namespace

GtkWidget* NewCountedBox(GtkOrientation orientation, int spacing, std::atomic<std::uint64_t>* drawn) {
  auto* box = static_cast<CountedBox*>(
      g_object_new(qelui_counted_box_get_type(), "orientation", orientation, "spacing", spacing, nullptr));
  // Only the pointer is kept, so the counter must outlive the box; null turns counting off.
  box->drawn = drawn;
  return GTK_WIDGET(box);
}

}  // namespace qelui::gtk
