/*
 * Builds a tree of UI nodes from a property list. InstantiateNodeArchive checks the version and
 * hands the root list to Instantiate, which makes one node, applies the properties common to all
 * kinds and recurses into its children. The node itself comes from the caller's factory or, when
 * that gives none, from the adapter registered for its class, which reads the settings list.
 * Malformed input throws, and the intrusive pointers then release the part of the tree built so
 * far.
 */
#include <qelui/ui/NodeArchive.h>

#include <charconv>
#include <map>

#include <qelcore/Error.h>
#include <qelcore/config/Localizer.h>
#include <qelcore/threads/Mutex.h>
#include <qelcore/utility/Unicode.h>
#include <qelui/controls/UI_ProgressBar.h>
#include <qelui/controls/UI_StaticText.h>
#include <qelui/controls/UI_TextButton.h>
#include <qelui/ui/UI_SubView.h>

#include "ArchiveReading.h"

namespace qelui::ui {
namespace {

using archive::ListReader;
using qelcore::proplist::PropList;

constexpr int kArchiveVersion = 1;
// The root has depth 1, so 64 levels are accepted and a node on level 65 throws; this bounds the
// recursion in Instantiate.
constexpr int kMaxDepth = 64;

boost::intrusive_ptr<UI_Node> MakeSubView(const ListReader& settings) {
  boost::intrusive_ptr<UI_SubView> view(new UI_SubView());
  view->SetAutoLayout(settings.Bool("autoLayout", false));
  view->SetLayoutChildren(settings.Bool("LayoutChildren", true));
  return view;
}

boost::intrusive_ptr<UI_Node> MakeStaticText(const ListReader& settings) {
  boost::intrusive_ptr<controls::UI_StaticText> text(new controls::UI_StaticText());
  text->SetFontSize(settings.Float("fontSize", 11));
  text->SetMultiLine(settings.Bool("multiLine", false));
  // The archive stores the enumerator's number, so renumbering the enum would change what existing
  // archives mean.
  text->SetAlignment(static_cast<controls::TextAlignment>(settings.Choice("alignment", 0, 2)));
  text->SetTruncation(static_cast<scribe::TextTruncation>(settings.Choice("textTruncation", 2, 2)));
  text->SetValue(ResolveArchivedText(settings.Text("text")));
  return text;
}

boost::intrusive_ptr<UI_Node> MakeProgressBar(const ListReader& settings) {
  boost::intrusive_ptr<controls::UI_ProgressBar> bar(new controls::UI_ProgressBar());
  bar->SetProgress(settings.Float("amount", 0), settings.Float("total", 1));
  return bar;
}

boost::intrusive_ptr<UI_Node> MakeTextButton(const ListReader& settings) {
  boost::intrusive_ptr<controls::UI_TextButton> button(new controls::UI_TextButton());
  button->SetText(ResolveArchivedText(settings.Text("text")));
  controls::UI_TextButton::Look look;
  look.textAlignment = static_cast<controls::TextAlignment>(settings.Choice("textAlignment", 1, 2));
  look.textIndent = settings.Float("textIndent", 0);
  look.strokeSize1 = settings.Float("strokeSize1", 1);
  look.strokeSize2 = settings.Float("strokeSize2", 1);
  look.cornerRadius = settings.Float("cornerRadius", 0);
  button->SetLook(look);
  button->SetSpringLoaded(settings.Bool("springLoaded", true));
  button->SetChangeFocusOnClick(settings.Bool("changeFocusOnClick", true));
  return button;
}

// Maps a class name to the function that makes such a node. One thread may look up a kind while
// another registers one, since both paths take mutex_.
class AdapterRegistry {
 public:
  AdapterRegistry() {
    Add("qelui::ui::UI_SubView", MakeSubView);
    Add("qelui::controls::UI_StaticText", MakeStaticText);
    Add("qelui::controls::UI_ProgressBar", MakeProgressBar);
    Add("qelui::controls::UI_TextButton", MakeTextButton);
  }

  void Register(std::string kind, NodeAdapter adapter) {
    qelcore::threads::MutexLock lock(mutex_);
    // A kind that is already there is replaced, so a caller can override a built-in adapter.
    adapters_[std::move(kind)] = std::move(adapter);
  }

  // Returns a copy, so the adapter runs after the lock is released and may itself instantiate
  // archives or register kinds. An unknown kind gives an empty function, which the caller must
  // test.
  NodeAdapter Find(std::string_view kind) const {
    qelcore::threads::MutexLock lock(mutex_);
    const auto found = adapters_.find(kind);
    return found == adapters_.end() ? NodeAdapter() : found->second;
  }

 private:
  // Called by the constructor, before any other thread sees the registry
  // (the analysis does not check constructors); any other caller holds mutex_.
  void Add(std::string kind, boost::intrusive_ptr<UI_Node> (*make)(const ListReader&)) QEL_REQUIRES(mutex_) {
    // Built before kind is moved from in the next statement.
    const std::string where = "settings of a " + kind;
    adapters_[std::move(kind)] = [make, where](const PropList& settings) { return make(ListReader(settings, where)); };
  }

  mutable qelcore::threads::Mutex mutex_;
  std::map<std::string, NodeAdapter, std::less<>> adapters_ QEL_GUARDED_BY(mutex_);
};

AdapterRegistry& Adapters() {
  static AdapterRegistry registry;
  return registry;
}

// The child lists of "children", ordered by their decimal keys.
std::vector<const PropList*> OrderedChildren(const ListReader& node, const PropList& children) {
  // The map sorts by number: as text, "10" would come before "2".
  std::map<unsigned long, const PropList*> ordered;
  for (const auto& [key, value] : children) {
    unsigned long index = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
    // The whole key must be digits: an empty key, "-1", "2a" and a number too large for unsigned
    // long are refused.
    if (error != std::errc() || end != key.data() + key.size() || key.empty()) {
      node.Fail("children", "key \"" + key + "\" is not a child index");
    }
    const PropList* child = children.FindPropList(key);
    if (!child) node.Fail("children", "child \"" + key + "\" is not a list");
    ordered[index] = child;
  }
  std::vector<const PropList*> result;
  for (const auto& entry : ordered) result.push_back(entry.second);
  return result;
}

// Recursive; depth is the level of this node. Children are attached after the node's own
// properties are set, in the order of their index.
boost::intrusive_ptr<UI_Node> Instantiate(const PropList& list, const NodeFactory& factory, int depth) {
  if (depth > kMaxDepth) throw qelcore::Error("node archive: nodes nest too deep");
  const ListReader common(list, "a node");
  const std::string kind = common.Name("class");
  const std::string id = common.Name("id");
  const ListReader node(list, "node \"" + id + "\" (" + kind + ")");

  boost::intrusive_ptr<UI_Node> made;
  // The factory comes first and sees the whole node list, not just settings, so it can replace
  // even a built-in class. Its nodes still get the common properties and children below.
  if (factory) made = factory(kind, list);
  if (!made) {
    const NodeAdapter adapter = Adapters().Find(kind);
    if (!adapter) node.Fail("class", "no adapter for this kind");
    const PropList* settings = node.List("settings");
    // Without settings the adapter reads an empty list, and the built-in ones then use their
    // fallbacks.
    made = adapter(settings ? *settings : PropList());
  }

  made->SetID(id);
  const PropList* boundsList = node.List("bounds");
  if (!boundsList) node.Fail("bounds", "missing");
  const ListReader bounds(*boundsList, "bounds of node \"" + id + "\"");
  made->SetBounds(
      Rect{bounds.Float("left", 0), bounds.Float("top", 0), bounds.Float("width", 0), bounds.Float("height", 0)});
  made->SetVisible(node.Bool("visible", true));
  made->SetEnabled(node.Bool("enabled", true));
  made->SetFocusable(node.Bool("focusable", true));
  made->SetToolTip(ResolveArchivedText(node.Text("toolTip")));
  if (const PropList* children = node.List("children")) {
    for (const PropList* child : OrderedChildren(node, *children))
      made->AddChild(Instantiate(*child, factory, depth + 1));
  }
  return made;
}

}  // namespace

void RegisterNodeAdapter(std::string kind, NodeAdapter adapter) {
  Adapters().Register(std::move(kind), std::move(adapter));
}

boost::intrusive_ptr<UI_Node> InstantiateNodeArchive(const PropList& archive, const NodeFactory& factory) {
  const ListReader top(archive, "the archive");
  int version = 0;
  // A missing version, one of another type and any other number are refused alike, before the rest
  // is read.
  if (!archive.GetInt("UINodeArchive", version) || version != kArchiveVersion) {
    top.Fail("UINodeArchive", "not a node archive of version " + std::to_string(kArchiveVersion));
  }
  const PropList* root = top.List("root");
  if (!root) top.Fail("root", "missing");
  return Instantiate(*root, factory, 1);
}

qelcore::UString ResolveArchivedText(const qelcore::UString& text) {
  static const qelcore::UString kKeyStart = u"($$$/";
  if (text.size() < kKeyStart.size() + 1 || text.compare(0, kKeyStart.size(), kKeyStart) != 0 || text.back() != u')') {
    return text;
  }
  // Drops only the two parentheses: "($$$/A/B=Yes)" gives the key "$$$/A/B=Yes".
  const std::u16string_view key = std::u16string_view(text).substr(1, text.size() - 2);
  return qelcore::config::Localizer::Get().Localize(qelcore::utility::UTF16ToUTF8(key));
}

}  // namespace qelui::ui
