#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <qelui/controls/UI_Button.h>
#include <qelui/gtk/CairoSupplier.h>
#include <qelui/ui/OS_Window.h>

namespace qelui::gtk {

// The GTK widgets that show a window's node tree, each linked to its node so
// that it can be brought up to date as the node changes:
// - a static text becomes a GtkLabel (ellipsized as the node's truncation
//   says, aligned as it says, wrapped when it is multi-line);
// - a progress bar a GtkProgressBar with the filled share and the percentage
//   as its text ("14%"), named for assistive technologies by the static text
//   above it (the description of the work it measures);
// - a text button a GtkButton with its text, a button without text an empty
//   one; a click runs the button's click through onClick;
// - a node with children (a sub-view) a vertical box of its children's rows,
//   read from their archived bounds (ui::ArrangeInRows), with the toolkit's
//   own sizes and spacing;
// - a childless node of any other kind (one a host registered, with no GTK
//   widget) a drawing area of its archived size, painted by the cairo painter.
// Nodes keep their visible and enabled switches and tool tips. Every button
// takes the keyboard's focus, whatever its node's focusable switch says (on a
// desktop the keyboard must reach each one). A painted control keeps the
// toolkit's own colours, not the desktop's theme.
//
// Not followed after construction: controls added or removed, a button's
// text, tool tips (Update copies texts, progress and the two switches).
//
// drawn counts the times GTK draws the window's content (any thread may read
// it; it must outlive this object).
//
// Main thread only. The widgets belong to the GtkWindow that takes Root() as
// its child; Disconnect before that window is destroyed. The nodes are held
// (counted) for the life of this object.
class NodeWidgets {
 public:
  using ClickHandler = std::function<void(const boost::intrusive_ptr<controls::UI_Button>&)>;

  NodeWidgets(ui::OS_Window& window, const controls::UI_Button* cancelButton, CairoSupplier& supplier,
              float pixelsPerUnit, ClickHandler onClick, std::atomic<std::uint64_t>* drawn);
  ~NodeWidgets();
  NodeWidgets(const NodeWidgets&) = delete;
  NodeWidgets& operator=(const NodeWidgets&) = delete;

  GtkWidget* Root() const { return root_; }
  // The widget of the cancel button given to the constructor; null when the
  // tree has none.
  GtkWidget* CancelWidget() const { return cancel_; }

  // Copies each node's state (text, progress, switches) to its widget where it
  // changed; painted nodes are drawn again.
  void Update();

  // Cuts every signal and drawing function that points back here; once.
  void Disconnect() noexcept;

 private:
  struct Link;

  // The widget of node; namedBy, when set, is the link of the static text
  // that names it.
  GtkWidget* Build(ui::UI_Node& node, const Link* namedBy);
  // Appends the rows of node's children to box.
  void FillContainer(ui::UI_Node& node, GtkWidget* box);
  Link& AddLink(ui::UI_Node& node, GtkWidget* widget);

  CairoSupplier& supplier_;
  const controls::UI_Button* const cancelButton_;
  const float pixelsPerUnit_;
  const ClickHandler onClick_;
  std::vector<std::unique_ptr<Link>> links_;
  GtkWidget* root_ = nullptr;
  GtkWidget* cancel_ = nullptr;
  bool connected_ = true;
};

}  // namespace qelui::gtk
