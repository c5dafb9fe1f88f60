#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <boost/intrusive_ptr.hpp>

#include <qelcore/UString.h>
#include <qelcore/proplist/PropList.h>
#include <qelui/Export.h>
#include <qelui/ui/UI_Node.h>

// Node archives: a window's layout as a property list.
//
//   "UINodeArchive"  int 1 (the version of the form)
//   "root"           the root node:
//       "class"      string, the node kind ("qelui::controls::UI_StaticText")
//       "id"         string, the node id
//       "bounds"     list of float "left", "top", "width", "height"
//       "visible", "enabled", "focusable"   bool (true, true, true when absent)
//       "toolTip"    ustring (empty when absent)
//       "settings"   list, what the kind's adapter reads (empty when absent)
//       "children"   list of nodes under the keys "0", "1", ... in order
//
// Numbers that the form calls float may be stored as float or int. Texts of
// the form "($$$/path=default)" are localisation keys, shown as their
// localised text.
namespace qelui::ui {

// Makes the node of one kind from its "settings" (common properties and
// children are the archive reader's).
using NodeAdapter = std::function<boost::intrusive_ptr<UI_Node>(const qelcore::proplist::PropList& settings)>;

// Given to the reader to make nodes of its own: called with the kind and the
// node's whole list; an empty result leaves the node to the adapter of its
// kind.
using NodeFactory =
    std::function<boost::intrusive_ptr<UI_Node>(std::string_view kind, const qelcore::proplist::PropList& node)>;

// Host side: adds or replaces the adapter of a kind. The toolkit's own kinds
// (qelui::ui::UI_SubView and the controls UI_StaticText, UI_ProgressBar,
// UI_TextButton) are there from the start. Safe from any thread.
QELUI_API void RegisterNodeAdapter(std::string kind, NodeAdapter adapter);

// Builds the tree of archive (UI thread). Throws qelcore::Error naming the
// node when the archive is not of the form above: wrong version, missing or
// mistyped key, a kind that has no adapter.
QELUI_API boost::intrusive_ptr<UI_Node> InstantiateNodeArchive(const qelcore::proplist::PropList& archive,
                                                               const NodeFactory& factory);

// An archived text as shown: a localisation key in parentheses becomes its
// localised text, anything else is kept.
QELUI_API qelcore::UString ResolveArchivedText(const qelcore::UString& text);

}  // namespace qelui::ui
