/*
 * Builds a dialog whose content comes from an XML resource. The bytes are parsed into a property
 * list, the factory helps turn that into a node tree, and the tree becomes a child of the dialog.
 * A missing resource throws out of the constructor, so no dialog comes into being.
 */
#include <qelui/ui/UI_ArchivedDialog.h>

#include <qelcore/Error.h>
#include <qelcore/proplist/PropListXML.h>

namespace qelui::ui {
namespace {

boost::intrusive_ptr<UI_Node> LoadArchivedContent(const utility::OS_ResourceManager& resources,
                                                  std::string_view resourceName, const NodeFactory& factory) {
  const std::optional<std::string> bytes = resources.LoadResource("XML", resourceName);
  if (!bytes) throw qelcore::Error("UI_ArchivedDialog: no XML resource named \"" + std::string(resourceName) + "\"");
  qelcore::proplist::PropList archive;
  qelcore::proplist::utils::LoadPropListFromBuffer(*bytes, archive);
  return InstantiateNodeArchive(archive, factory);
}

}  // namespace

UI_ArchivedDialog::UI_ArchivedDialog(scribe::SupplierInterface* drawSupplier,
                                     const utility::OS_ResourceManager& resources, std::string_view resourceName,
                                     qelcore::UString title, OS_Window* parent, bool modal, bool resizable,
                                     const Size& size, const NodeFactory& factory)
    : UI_Dialog(drawSupplier, parent, std::move(title), modal, resizable, size) {
  boost::intrusive_ptr<UI_Node> content = LoadArchivedContent(resources, resourceName, factory);
  // The content sets the size only when neither side was given. Content at left 10 with width 300
  // makes the dialog 310 wide, so its right edge still fits; a size of 400 by 0 is kept as it is.
  if (size.width <= 0 && size.height <= 0) {
    const Rect& contentBounds = content->GetBounds();
    SetBounds(Rect{0, 0, contentBounds.left + contentBounds.width, contentBounds.top + contentBounds.height});
  }
  AddChild(std::move(content));
}

UI_ArchivedDialog::~UI_ArchivedDialog() = default;

boost::intrusive_ptr<UI_Node> UI_ArchivedDialog::GetNodeForID(std::string_view id) {
  // Starts at the children, so the dialog's own id is not matched.
  for (const auto& child : GetChildren()) {
    if (UI_Node* found = child->FindNode(id)) return boost::intrusive_ptr<UI_Node>(found);
  }
  return {};
}

}  // namespace qelui::ui
