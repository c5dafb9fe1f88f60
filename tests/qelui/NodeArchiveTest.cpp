/*
 * Builds trees of UI nodes from a property list archive and checks the result, the errors and the
 * ways to add node kinds. One XML text serves most tests: Parse turns it into a list, a test may
 * alter that list, and InstantiateNodeArchive makes the nodes, asking a factory and the registered
 * adapters for each class name. The later tests register module resources for the length of a
 * scope and let an archived dialog load the same XML from one. Changing the XML therefore affects
 * expectations in several tests, such as node counts, bounds and percentages.
 */
#include <qelui/ui/NodeArchive.h>

#include <ScopedTranslations.h>
#include <gtest/gtest.h>

#include <qelcore/Error.h>
#include <qelcore/config/Localizer.h>
#include <qelcore/proplist/PropListXML.h>
#include <qelui/controls/UI_ProgressBar.h>
#include <qelui/controls/UI_StaticText.h>
#include <qelui/controls/UI_TextButton.h>
#include <qelui/ui/UI_ArchivedDialog.h>
#include <qelui/ui/UI_SubView.h>
#include <qelui/utility/ModuleResources.h>

namespace {

using qelcore::proplist::PropList;
using qelui::utility::ScopedModuleResource;

// A view with four children, stored out of order under their index keys.
constexpr char kArchive[] = R"(<?xml version='1.0'?>
<prop.map version='4'><prop.list>
  <prop.pair><key>UINodeArchive</key><int type='signed' size='32'>1</int></prop.pair>
  <prop.pair><key>root</key><prop.list>
    <prop.pair><key>class</key><string>qelui::ui::UI_SubView</string></prop.pair>
    <prop.pair><key>id</key><string>Root</string></prop.pair>
    <prop.pair><key>bounds</key><prop.list>
      <prop.pair><key>width</key><float>300</float></prop.pair>
      <prop.pair><key>height</key><int type='signed' size='32'>90</int></prop.pair>
    </prop.list></prop.pair>
    <prop.pair><key>children</key><prop.list>
      <prop.pair><key>10</key><prop.list>
        <prop.pair><key>class</key><string>qelui::controls::UI_TextButton</string></prop.pair>
        <prop.pair><key>id</key><string>OK</string></prop.pair>
        <prop.pair><key>bounds</key><prop.list><prop.pair><key>left</key><float>5.5</float></prop.pair></prop.list></prop.pair>
        <prop.pair><key>toolTip</key><ustring>($$$/Test/OKTip=Accept)</ustring></prop.pair>
        <prop.pair><key>settings</key><prop.list>
          <prop.pair><key>text</key><ustring>($$$/Test/OK=OK)</ustring></prop.pair>
          <prop.pair><key>textAlignment</key><int type='signed' size='32'>2</int></prop.pair>
          <prop.pair><key>springLoaded</key><false/></prop.pair>
        </prop.list></prop.pair>
      </prop.list></prop.pair>
      <prop.pair><key>2</key><prop.list>
        <prop.pair><key>class</key><string>qelui::controls::UI_ProgressBar</string></prop.pair>
        <prop.pair><key>id</key><string>Bar</string></prop.pair>
        <prop.pair><key>bounds</key><prop.list/></prop.pair>
        <prop.pair><key>visible</key><false/></prop.pair>
        <prop.pair><key>settings</key><prop.list>
          <prop.pair><key>amount</key><float>3</float></prop.pair>
          <prop.pair><key>total</key><float>4</float></prop.pair>
        </prop.list></prop.pair>
      </prop.list></prop.pair>
      <prop.pair><key>1</key><prop.list>
        <prop.pair><key>class</key><string>qelui::controls::UI_StaticText</string></prop.pair>
        <prop.pair><key>id</key><string>Label</string></prop.pair>
        <prop.pair><key>bounds</key><prop.list/></prop.pair>
        <prop.pair><key>settings</key><prop.list>
          <prop.pair><key>text</key><ustring>(not a key)</ustring></prop.pair>
          <prop.pair><key>textTruncation</key><int type='unsigned' size='32'>1</int></prop.pair>
        </prop.list></prop.pair>
        <prop.pair><key>children</key><prop.list>
          <prop.pair><key>0</key><prop.list>
            <prop.pair><key>class</key><string>qelui::ui::UI_SubView</string></prop.pair>
            <prop.pair><key>id</key><string>Nested</string></prop.pair>
            <prop.pair><key>bounds</key><prop.list/></prop.pair>
          </prop.list></prop.pair>
        </prop.list></prop.pair>
      </prop.list></prop.pair>
    </prop.list></prop.pair>
  </prop.list></prop.pair>
</prop.list></prop.map>
)";

// Finds the module by an address inside it. The anchor is static so that it lies in the module's
// own image; a local variable would be on the stack, which belongs to no module.
qelui::utility::ModuleHandle ThisModule() {
  static const int anchor = 0;
  return qelui::utility::GetModuleHandleForAddress(&anchor);
}

// Returns a new list on each call, so a test can change its archive without affecting another.
PropList Parse(const std::string& bytes) {
  PropList list;
  qelcore::proplist::utils::LoadPropListFromBuffer(bytes, list);
  return list;
}

TEST(NodeArchiveTest, BuildsTheTreeInIndexOrderWithSettingsAndLocalisedTexts) {
  const ozr::testing::ScopedTranslations translations;
  // The button's text has this key and takes the translation instead of the default after the
  // equals sign, OK. The tool tip's key gets no translation here and falls back to its own
  // default, Accept.
  qelcore::config::Localizer::Get().AddTranslation("$$$/Test/OK", u"Einverstanden");
  const auto root = qelui::ui::InstantiateNodeArchive(Parse(kArchive), {});
  ASSERT_TRUE(boost::dynamic_pointer_cast<qelui::ui::UI_SubView>(root));
  // The archive gives just a width and a height, one as a float and one as an integer; left and
  // top are absent and come out as 0.
  EXPECT_EQ(root->GetBounds(), (qelui::ui::Rect{0, 0, 300, 90}));
  // The nested view belongs to Label, so the root itself has three children. They are stored as
  // 10, 2, 1 and must be sorted by number: sorted as text, 10 would land between 1 and 2.
  ASSERT_EQ(root->GetChildren().size(), 3u);
  EXPECT_EQ(root->GetChildren()[0]->GetID(), "Label");
  EXPECT_EQ(root->GetChildren()[1]->GetID(), "Bar");
  EXPECT_EQ(root->GetChildren()[2]->GetID(), "OK");  // "10" after "2"

  auto* button = dynamic_cast<qelui::controls::UI_TextButton*>(root->FindNode("OK"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetText(), u"Einverstanden");
  EXPECT_EQ(button->GetToolTip(), u"Accept");
  // The archive stores the choice as the integer 2.
  EXPECT_EQ(button->GetLook().textAlignment, qelui::controls::TextAlignment::kRight);
  EXPECT_FALSE(button->IsSpringLoaded());
  EXPECT_EQ(button->GetBounds().left, 5.5f);
  EXPECT_EQ(button->GetParent(), root.get());

  auto* bar = dynamic_cast<qelui::controls::UI_ProgressBar*>(root->FindNode("Bar"));
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->IsVisible());
  // 3 of 4 gives 75.
  EXPECT_EQ(bar->GetPercentage(), 75);

  auto* label = dynamic_cast<qelui::controls::UI_StaticText*>(root->FindNode("Label"));
  ASSERT_NE(label, nullptr);
  // Parentheses alone do not make a localisation key. Without the leading $$$ the text is kept as
  // it is, parentheses included.
  EXPECT_EQ(label->GetValue(), u"(not a key)");
  // Stored as an unsigned 1, while the button's alignment is signed: a choice is read from either
  // integer type.
  EXPECT_EQ(label->GetTruncation(), qelui::scribe::TextTruncation::kMiddle);
  // The search goes below the root's own children, as this node is a child of Label. An unknown id
  // gives a null pointer.
  EXPECT_NE(root->FindNode("Nested"), nullptr);
  EXPECT_EQ(root->FindNode("Missing"), nullptr);
}

// Each row makes one change to a valid archive and names a word that the error must contain, so an
// archive refused for some other reason does not pass unnoticed.
TEST(NodeArchiveTest, MalformedArchivesAreRefusedNamingTheProblem) {
  const struct {
    const char* name;
    std::function<void(PropList&)> change;
    const char* mentions;
  } cases[] = {
      {"wrong version", [](PropList& a) { a.SetInt("UINodeArchive", 2); }, "UINodeArchive"},
      {"no version", [](PropList& a) { a.Remove("UINodeArchive"); }, "UINodeArchive"},
      {"no root", [](PropList& a) { a.Remove("root"); }, "root"},
      {"root not a list", [](PropList& a) { a.SetInt("root", 1); }, "root"},
      {"no class", [](PropList& a) { a.FindPropList("root")->Remove("class"); }, "class"},
      {"unknown kind", [](PropList& a) { a.FindPropList("root")->SetUTF8String("class", "qelui::ui::UI_Nothing"); },
       "no adapter"},
      {"no bounds", [](PropList& a) { a.FindPropList("root")->Remove("bounds"); }, "bounds"},
      {"mistyped setting",
       [](PropList& a) {
         // Child 2 is the progress bar, whose total is a number in the archive. A bool in its
         // place must be refused, not converted.
         a.FindPropList("root")
             ->FindPropList("children")
             ->FindPropList("2")
             ->FindPropList("settings")
             ->SetBool("total", true);
       },
       "total"},
      {"choice out of range",
       [](PropList& a) {
         // Child 10 is the button. Its stored alignment 2 is accepted, while 3 names no alignment.
         a.FindPropList("root")
             ->FindPropList("children")
             ->FindPropList("10")
             ->FindPropList("settings")
             ->SetInt("textAlignment", 3);
       },
       "textAlignment"},
      {"child key not an index",
       [](PropList& a) { a.FindPropList("root")->FindPropList("children")->AddPropList("first"); }, "first"},
      {"mistyped visible", [](PropList& a) { a.FindPropList("root")->SetInt("visible", 1); }, "visible"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Parsed afresh for each row, so the changes do not add up.
    PropList archive = Parse(kArchive);
    testCase.change(archive);
    try {
      qelui::ui::InstantiateNodeArchive(archive, {});
      // Reached only when nothing was thrown, which means the broken archive was accepted.
      ADD_FAILURE() << "accepted";
    } catch (const qelcore::Error& error) {
      EXPECT_NE(std::string(error.what()).find(testCase.mentions), std::string::npos) << error.what();
    }
  }
}

TEST(NodeArchiveTest, FactoryAndRegisteredAdaptersMakeNodesOfTheirOwn) {
  PropList archive = Parse(kArchive);
  archive.FindPropList("root")->FindPropList("children")->FindPropList("2")->SetUTF8String("class", "test::Gauge");
  // This must come before the adapter is registered further down, because the same archive is
  // accepted after that.
  EXPECT_THROW(qelui::ui::InstantiateNodeArchive(archive, {}), qelcore::Error);

  int factoryCalls = 0;
  // An empty pointer declines the node and leaves it to the adapters, so the factory has to
  // recognise just the kind it makes itself.
  const qelui::ui::NodeFactory factory = [&](std::string_view kind, const PropList&) {
    ++factoryCalls;
    return kind == "test::Gauge" ? boost::intrusive_ptr<qelui::ui::UI_Node>(new qelui::controls::UI_StaticText())
                                 : boost::intrusive_ptr<qelui::ui::UI_Node>();
  };
  auto root = qelui::ui::InstantiateNodeArchive(archive, factory);
  // The five are the root, Label, Nested, Bar and OK.
  EXPECT_EQ(factoryCalls, 5);  // asked for every node, used for one
  EXPECT_TRUE(dynamic_cast<qelui::controls::UI_StaticText*>(root->FindNode("Bar")));

  // The adapter gets the node's settings and makes the control from them, while the id still comes
  // from the archive, as the lookup by Bar below shows. With the stored total of 4, progress 1
  // reads as 25 percent, not the 75 of the regular bar.
  qelui::ui::RegisterNodeAdapter("test::Gauge", [](const PropList& settings) {
    double total = 0;
    settings.GetDouble("total", total);
    auto bar = boost::intrusive_ptr<qelui::controls::UI_ProgressBar>(new qelui::controls::UI_ProgressBar());
    bar->SetProgress(1, static_cast<float>(total));
    return bar;
  });
  root = qelui::ui::InstantiateNodeArchive(archive, {});
  auto* gauge = dynamic_cast<qelui::controls::UI_ProgressBar*>(root->FindNode("Bar"));
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->GetPercentage(), 25);
}

TEST(ModuleResourcesTest, LookupIgnoresLetterCaseAndLaterRegistrationsStandInFront) {
  EXPECT_NE(ThisModule(), nullptr);
  // The address of a toolkit function leads to the toolkit's module, which must differ from this
  // test's for the check on separate resources below to mean anything.
  const qelui::utility::ModuleHandle toolkit =
      qelui::utility::GetModuleHandleForAddress(reinterpret_cast<const void*>(&qelui::ui::ResolveArchivedText));
  EXPECT_NE(toolkit, nullptr);
  EXPECT_NE(ThisModule(), toolkit);
  // One manager serves all the lookups in this module, so it must notice resources that are
  // registered and removed after it was made.
  qelui::utility::OS_ResourceManager resources(ThisModule());
  EXPECT_FALSE(resources.LoadResource("XML", "Layout"));
  {
    // The registration lasts as long as this object. The inner scope puts a second one in front
    // under the same type and name, differing only in letter case.
    const ScopedModuleResource first(ThisModule(), "XML", "LAYOUT", "first");
    EXPECT_EQ(resources.LoadResource("xml", "Layout"), "first");
    {
      const ScopedModuleResource second(ThisModule(), "Xml", "layout", "second");
      EXPECT_EQ(resources.LoadResource("XML", "LAYOUT"), "second");
      EXPECT_FALSE(resources.LoadResource("TEXT", "LAYOUT"));
      // Another module's resources are its own.
      const qelui::utility::OS_ResourceManager other(toolkit);
      EXPECT_FALSE(other.LoadResource("XML", "LAYOUT"));
    }
    // With the second registration gone, the first is visible again: it was hidden, not replaced.
    EXPECT_EQ(resources.LoadResource("XML", "layout"), "first");
  }
  EXPECT_FALSE(resources.LoadResource("XML", "Layout"));
}

TEST(ArchivedDialogTest, BuildsItsContentFromAResource) {
  // Must stay alive while the dialogs are constructed, as they load their layout by name. The
  // first dialog asks for TestDialog and still finds the entry in capitals.
  const ScopedModuleResource layout(ThisModule(), "XML", "TESTDIALOG", kArchive);
  const qelui::utility::OS_ResourceManager resources(ThisModule());
  boost::intrusive_ptr<qelui::ui::UI_ArchivedDialog> dialog(new qelui::ui::UI_ArchivedDialog(
      nullptr, resources, "TestDialog", u"Title", nullptr, true, false, qelui::ui::Size{}, {}));
  EXPECT_EQ(dialog->GetBounds(), (qelui::ui::Rect{0, 0, 300, 90}));  // a zero size takes the root's
  const auto bar = dialog->GetNodeForID("Bar");
  ASSERT_TRUE(bar);
  // The bar sits below the archive's root, yet it must name the dialog as its window.
  EXPECT_EQ(bar->GetWindow(), dialog.get());
  EXPECT_FALSE(dialog->GetNodeForID("Missing"));
  EXPECT_TRUE(dialog->IsModal());
  EXPECT_FALSE(dialog->IsResizable());
  EXPECT_NE(dialog->UI_GetDrawSupplier(), nullptr);  // the default presenter's

  boost::intrusive_ptr<qelui::ui::UI_ArchivedDialog> sized(new qelui::ui::UI_ArchivedDialog(
      nullptr, resources, "TESTDIALOG", u"Title", nullptr, false, true, qelui::ui::Size{120, 40}, {}));
  // A size that is not zero wins over the 300 by 90 of the archive's root.
  EXPECT_EQ(sized->GetBounds(), (qelui::ui::Rect{0, 0, 120, 40}));

  // The constructor itself throws when the resource is not found, so no dialog comes into being
  // and there is nothing to release.
  EXPECT_THROW(qelui::ui::UI_ArchivedDialog(nullptr, resources, "NoSuchDialog", u"", nullptr, true, false,
                                            qelui::ui::Size{}, {}),
               qelcore::Error);
}

}  // namespace
