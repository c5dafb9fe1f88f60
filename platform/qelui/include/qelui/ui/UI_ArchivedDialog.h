#pragma once

#include <string_view>

#include <boost/intrusive_ptr.hpp>

#include <qelcore/UString.h>
#include <qelui/Export.h>
#include <qelui/ui/NodeArchive.h>
#include <qelui/ui/UI_Dialog.h>
#include <qelui/utility/OS_ResourceManager.h>

namespace qelui::ui {

// A dialog whose content is built from a node archive kept as a resource of
// type "XML" (a property list in its XML form). The archive's root becomes
// the dialog's single child; a zero size takes the root's size.
//
// Construction (UI thread) throws qelcore::Error when the resource is missing
// or is not a node archive, and proplist errors when it is not a property
// list.
class QELUI_API UI_ArchivedDialog : public UI_Dialog {
 public:
  UI_ArchivedDialog(scribe::SupplierInterface* drawSupplier, const utility::OS_ResourceManager& resources,
                    std::string_view resourceName, qelcore::UString title, OS_Window* parent, bool modal,
                    bool resizable, const Size& size, const NodeFactory& factory);
  ~UI_ArchivedDialog() override;

  // The node with that id in the dialog's content; empty if none.
  boost::intrusive_ptr<UI_Node> GetNodeForID(std::string_view id);
};

}  // namespace qelui::ui
