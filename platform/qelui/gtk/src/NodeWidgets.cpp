/*
 * Builds GTK widgets from a node tree and later copies changed node state into them. The
 * constructor descends the tree through FillContainer and Build, which call each other for nested
 * containers, and AddLink records each built node with its widget in links_. Update then walks
 * that flat list instead of the tree. GTK callbacks receive plain pointers to the links, so
 * Disconnect has to run while the widgets still exist and before the links are freed.
 */
#include "NodeWidgets.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include <qelcore/utility/Unicode.h>
#include <qelui/controls/UI_ProgressBar.h>
#include <qelui/controls/UI_StaticText.h>
#include <qelui/controls/UI_TextButton.h>
#include <qelui/gtk/CairoSurface.h>
#include <qelui/gtk/WindowPainter.h>
#include <qelui/ui/RowArrangement.h>

#include "CountedBox.h"

namespace qelui::gtk {
namespace {

// The spacing of a desktop dialog: between rows and controls, and around the
// window's content.
constexpr int kSpacing = 12;
constexpr int kMargin = 18;

std::string ToUTF8(const qelcore::UString& text) {
  const auto utf8 = qelcore::utility::UTF16ToUTF8(text);
  return std::string(utf8.data(), utf8.size());
}

// Rounds up, so a fraction of a pixel is never cut off: 33.5 units at 1.5 pixels each are 50.25,
// which gives 51.
int Pixels(float units, float pixelsPerUnit) { return static_cast<int>(std::ceil(units * pixelsPerUnit)); }

// Clipping, like any value not listed, ends in no ellipsis.
PangoEllipsizeMode EllipsisOf(scribe::TextTruncation truncation) {
  switch (truncation) {
    case scribe::TextTruncation::kMiddle:
      return PANGO_ELLIPSIZE_MIDDLE;
    case scribe::TextTruncation::kEnd:
      return PANGO_ELLIPSIZE_END;
    case scribe::TextTruncation::kClip:
      break;
  }
  return PANGO_ELLIPSIZE_NONE;
}

// The result is GTK's xalign, which runs from 0 at the start to 1 at the end.
float AlignmentOf(controls::TextAlignment alignment) {
  switch (alignment) {
    case controls::TextAlignment::kCenter:
      return 0.5f;
    case controls::TextAlignment::kRight:
      return 1.0f;
    case controls::TextAlignment::kLeft:
      break;
  }
  return 0.0f;
}

// A filling row also asks for spare width through hexpand; the other placements keep the row's
// natural width and just position it.
void Place(GtkWidget* widget, ui::RowPlacement placement) {
  switch (placement) {
    case ui::RowPlacement::kFill:
      gtk_widget_set_halign(widget, GTK_ALIGN_FILL);
      gtk_widget_set_hexpand(widget, TRUE);
      return;
    case ui::RowPlacement::kStart:
      gtk_widget_set_halign(widget, GTK_ALIGN_START);
      return;
    case ui::RowPlacement::kCentre:
      gtk_widget_set_halign(widget, GTK_ALIGN_CENTER);
      return;
    case ui::RowPlacement::kEnd:
      gtk_widget_set_halign(widget, GTK_ALIGN_END);
      return;
  }
}

}  // namespace

// A node and its widget, with what the widget shows now (so an update that
// changes nothing touches nothing).
struct NodeWidgets::Link {
  NodeWidgets* owner = nullptr;
  boost::intrusive_ptr<ui::UI_Node> node;
  GtkWidget* widget = nullptr;
  // Points to another element of links_. Each link is allocated on its own, so this stays valid
  // when the vector grows.
  const Link* namedBy = nullptr;  // the text that names a progress bar
  std::string text;               // label: its text; bar: its percentage text
  std::string name;               // bar: its accessible name
  // Starts below the range of a filled share, so a first fraction of 0 still counts as a change
  // and the bar gets its text.
  float fraction = -1;            // bar
  bool visible = true;
  bool enabled = true;
  bool painted = false;  // a drawing area painted with the cairo painter
};

NodeWidgets::NodeWidgets(ui::OS_Window& window, const controls::UI_Button* cancelButton, CairoSupplier& supplier,
                         float pixelsPerUnit, ClickHandler onClick, std::atomic<std::uint64_t>* drawn)
    : supplier_(supplier), cancelButton_(cancelButton), pixelsPerUnit_(pixelsPerUnit), onClick_(std::move(onClick)) {
  root_ = NewCountedBox(GTK_ORIENTATION_VERTICAL, kSpacing, drawn);
  FillContainer(window, root_);
  gtk_widget_set_margin_start(root_, kMargin);
  gtk_widget_set_margin_end(root_, kMargin);
  gtk_widget_set_margin_top(root_, kMargin);
  gtk_widget_set_margin_bottom(root_, kMargin);
  // Labels are built empty and bars without a percentage; this first pass fills them in and names
  // the bars.
  Update();
}

// Does nothing when the owner has already disconnected; otherwise the widgets must still be alive
// here.
NodeWidgets::~NodeWidgets() { Disconnect(); }

// The switches are applied and remembered together, so the first Update finds them equal and
// leaves them alone. The returned reference is to the heap object, not to a vector slot, and can
// be handed to GTK as callback data.
NodeWidgets::Link& NodeWidgets::AddLink(ui::UI_Node& node, GtkWidget* widget) {
  auto link = std::make_unique<Link>();
  link->owner = this;
  link->node = &node;
  link->widget = widget;
  link->visible = node.IsVisible();
  link->enabled = node.IsEnabled();
  gtk_widget_set_visible(widget, link->visible);
  gtk_widget_set_sensitive(widget, link->enabled);
  if (!node.GetToolTip().empty()) gtk_widget_set_tooltip_text(widget, ToUTF8(node.GetToolTip()).c_str());
  links_.push_back(std::move(link));
  return *links_.back();
}

// The bounds are collected in child order, so the member indices of an arranged row also index
// children. lastText carries over from row to row, so a progress bar is named by the nearest
// static text before it in this container, whether in an earlier row or earlier in the same one. A
// nested container starts again with no text.
void NodeWidgets::FillContainer(ui::UI_Node& node, GtkWidget* box) {
  const auto& children = node.GetChildren();
  std::vector<ui::Rect> bounds;
  bounds.reserve(children.size());
  for (const auto& child : children) bounds.push_back(child->GetBounds());
  const Link* lastText = nullptr;
  for (const ui::ArrangedRow& row : ui::ArrangeInRows(bounds, node.GetBounds().width)) {
    GtkWidget* rowWidget = nullptr;
    if (row.members.size() == 1) {
      ui::UI_Node& child = *children[row.members.front()];
      rowWidget = Build(child, lastText);
      // Build adds a node's own link last, so the back of links_ is the link of the text just
      // built.
      if (dynamic_cast<controls::UI_StaticText*>(&child)) lastText = links_.back().get();
    } else {
      rowWidget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
      for (const std::size_t member : row.members) {
        ui::UI_Node& child = *children[member];
        gtk_box_append(GTK_BOX(rowWidget), Build(child, lastText));
        if (dynamic_cast<controls::UI_StaticText*>(&child)) lastText = links_.back().get();
      }
    }
    Place(rowWidget, row.placement);
    gtk_box_append(GTK_BOX(box), rowWidget);
  }
}

// The order of the tests matters: a button is recognised before the check for children, so a
// button that has children still becomes one GtkButton and its children get no widgets. Each
// branch must add the node's own link after those of its descendants, because FillContainer relies
// on finding it at the back of links_.
GtkWidget* NodeWidgets::Build(ui::UI_Node& node, const Link* namedBy) {
  if (auto* text = dynamic_cast<controls::UI_StaticText*>(&node)) {
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(label), AlignmentOf(text->GetAlignment()));
    // A multi-line text wraps and its truncation is not consulted. Breaking inside words is
    // allowed when a single word is wider than the line.
    if (text->IsMultiLine()) {
      gtk_label_set_wrap(GTK_LABEL(label), TRUE);
      gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    } else {
      gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
      gtk_label_set_ellipsize(GTK_LABEL(label), EllipsisOf(text->GetTruncation()));
    }
    AddLink(node, label);
    return label;
  }
  if (dynamic_cast<controls::UI_ProgressBar*>(&node)) {
    GtkWidget* bar = gtk_progress_bar_new();
    gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(bar), TRUE);
    // The name is not set here, as the text's label has not been filled yet; Update does it in its
    // second pass.
    AddLink(node, bar).namedBy = namedBy;
    return bar;
  }
  if (auto* button = dynamic_cast<controls::UI_Button*>(&node)) {
    auto* textButton = dynamic_cast<controls::UI_TextButton*>(button);
    GtkWidget* widget =
        textButton ? gtk_button_new_with_label(ToUTF8(textButton->GetText()).c_str()) : gtk_button_new();
    // A size request is a minimum, so a longer label can still widen the button. The height of -1
    // leaves it to GTK.
    gtk_widget_set_size_request(widget, Pixels(node.GetBounds().width, pixelsPerUnit_), -1);
    // Every button takes the keyboard's focus, whatever its archived switch:
    // on a desktop the keyboard must reach each one.
    const bool isCancel = button == cancelButton_;
    gtk_widget_set_focusable(widget, TRUE);
    gtk_widget_set_focus_on_click(widget, button->GetChangeFocusOnClick());
    // The cancel button is recognised by its address, so cancel_ stays null when that very node is
    // not in the tree.
    if (isCancel) cancel_ = widget;
    Link& link = AddLink(node, widget);
    // The link is the handler's data, and Disconnect finds the handler by it. The cast needs no
    // check, since this branch is reached by buttons alone, and it yields a counted pointer that
    // the receiver may keep after the click.
    g_signal_connect(widget, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                       auto* clicked = static_cast<Link*>(data);
                       try {
                         clicked->owner->onClick_(boost::static_pointer_cast<controls::UI_Button>(clicked->node));
                       } catch (const std::exception& error) {
                         // Nothing may leave a GTK callback.
                         g_warning("a click was lost: %s", error.what());
                       }
                     }),
                     &link);
    return widget;
  }
  if (!node.GetChildren().empty()) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSpacing);
    FillContainer(node, box);
    AddLink(node, box);
    return box;
  }
  // A kind with no widget of its own: painted as the painted presenters draw it.
  GtkWidget* area = gtk_drawing_area_new();
  gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(area), Pixels(node.GetBounds().width, pixelsPerUnit_));
  gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(area), Pixels(node.GetBounds().height, pixelsPerUnit_));
  Link& link = AddLink(node, area);
  link.painted = true;
  // No destroy function is given, because links_ owns the link. The surface and the scribe are
  // made afresh for each paint, around the cairo context GTK passes in.
  gtk_drawing_area_set_draw_func(
      GTK_DRAWING_AREA(area),
      +[](GtkDrawingArea*, cairo_t* context, int width, int height, gpointer data) {
        auto* painted = static_cast<Link*>(data);
        try {
          CairoSurface surface(painted->owner->supplier_, context, width, height);
          scribe::Scribe scribe(&painted->owner->supplier_, &surface);
          PaintNode(*painted->node, scribe, painted->owner->pixelsPerUnit_);
        } catch (const std::exception& error) {
          // Nothing may leave a GTK callback; the next paint tries again.
          g_warning("painting a control failed: %s", error.what());
        }
      },
      &link, nullptr);
  return area;
}

// Each value is compared with the one kept in the link, and GTK is called where they differ, which
// spares needless layout and drawing.
void NodeWidgets::Update() {
  for (const auto& link : links_) {
    ui::UI_Node& node = *link->node;
    // The assignment inside the argument stores the new switch and passes it on in one step.
    if (node.IsVisible() != link->visible) gtk_widget_set_visible(link->widget, link->visible = node.IsVisible());
    if (node.IsEnabled() != link->enabled) gtk_widget_set_sensitive(link->widget, link->enabled = node.IsEnabled());
    if (auto* text = dynamic_cast<controls::UI_StaticText*>(&node)) {
      std::string value = ToUTF8(text->GetValue());
      if (value != link->text) {
        link->text = std::move(value);
        gtk_label_set_text(GTK_LABEL(link->widget), link->text.c_str());
      }
    } else if (auto* bar = dynamic_cast<controls::UI_ProgressBar*>(&node)) {
      const controls::UI_ProgressBar::Progress progress = bar->GetProgress();
      const float fraction = controls::UI_ProgressBar::FilledFraction(progress);
      if (fraction != link->fraction) {
        link->fraction = fraction;
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(link->widget), fraction);
        std::string percentage = std::to_string(controls::UI_ProgressBar::PercentageOf(progress)) + "%";
        // A bar can move while its percentage stays the same, for example "14%" twice running;
        // then the fraction is set and the text is left as it is.
        if (percentage != link->text) {
          link->text = std::move(percentage);
          gtk_progress_bar_set_text(GTK_PROGRESS_BAR(link->widget), link->text.c_str());
        }
      }
    } else if (link->painted) {
      // The link keeps no copy of what a painted node shows, so there is nothing to compare and
      // each Update asks for a redraw.
      gtk_widget_queue_draw(link->widget);
    }
  }
  // Names follow the texts they come from (texts were brought up to date above).
  for (const auto& link : links_) {
    // A bar below a text that is still empty matches its own empty name and is skipped. The -1 in
    // the call below ends GTK's list of properties.
    if (!link->namedBy || link->namedBy->text == link->name) continue;
    link->name = link->namedBy->text;
    gtk_accessible_update_property(GTK_ACCESSIBLE(link->widget), GTK_ACCESSIBLE_PROPERTY_LABEL, link->name.c_str(), -1);
  }
}

void NodeWidgets::Disconnect() noexcept {
  if (!connected_) return;
  // Cleared first, so a later call, such as the destructor's, does not touch widgets that may be
  // gone by then.
  connected_ = false;
  for (const auto& link : links_) {
    // Matching by the link's address removes the click handler that Build connected; a widget
    // without one is unaffected. A drawing function is not a signal handler, so it has to be
    // cleared separately.
    g_signal_handlers_disconnect_by_data(link->widget, link.get());
    if (link->painted) gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(link->widget), nullptr, nullptr, nullptr);
  }
}

}  // namespace qelui::gtk
