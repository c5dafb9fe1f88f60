/*
 * Checks that a window's frame, maximised flag and panel visibility survive a trip through a
 * PropList. The tests save one window and restore into a second, freshly made one, so nothing can
 * carry over except through the list. Saving merges top-level keys but replaces the panel list;
 * restoring either accepts the data or returns false and changes nothing.
 */
#include <qelworkspace/workspace/TopLevelWindow.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qelui/ui/UI_SubView.h>
#include <boost/intrusive_ptr.hpp>

namespace {

using qelcore::proplist::PropList;
using qelworkspace::workspace::OS_TopLevelWindow;
using qelworkspace::workspace::TopLevelWindow;

// A main window with the panels "queue", "preview" and "log", all showing,
// and one node without an id (not a panel).
boost::intrusive_ptr<TopLevelWindow> MakeWindow() {
  boost::intrusive_ptr<TopLevelWindow> window(new TopLevelWindow(u"Main"));
  for (const char* id : {"queue", "preview", "log", ""}) {
    boost::intrusive_ptr<qelui::ui::UI_SubView> panel(new qelui::ui::UI_SubView);
    panel->SetID(id);
    window->AddChild(panel);
  }
  return window;
}

// Gives one entry per child in the order they were added, so the node without an id is the fourth.
std::vector<bool> PanelVisibility(const TopLevelWindow& window) {
  std::vector<bool> visible;
  for (const auto& child : window.GetChildren()) visible.push_back(child->IsVisible());
  return visible;
}

// Pairs flags with children by position; the vector must not be longer than the child list.
void SetPanelVisibility(TopLevelWindow& window, const std::vector<bool>& visible) {
  for (std::size_t i = 0; i < visible.size(); ++i) window.GetChildren()[i]->SetVisible(visible[i]);
}

TEST(WindowStateDataTest, AWindowRestoredFromSavedDataHasTheSameLayout) {
  struct Case {
    const char* name;
    OS_TopLevelWindow::ScreenFrame frame;
    bool maximized;
    std::vector<bool> panels;
  };
  // The minimum int is written as a subtraction because 2147483648 does not fit an int literal. In
  // that case right minus left would overflow an int, so the edges have to be handled without
  // computing a width that way.
  const Case cases[] = {
      {"plain", {100, 100, 909, 735}, false, {true, true, true, true}},
      {"maximised, panels hidden", {-1920, 0, -1, 1080}, true, {false, true, false, true}},
      {"extreme edges", {-2147483647 - 1, -5, 2147483647, 2147483647}, false, {false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const boost::intrusive_ptr<TopLevelWindow> saved = MakeWindow();
    saved->SetFrame(c.frame);
    saved->SetMaximized(c.maximized);
    SetPanelVisibility(*saved, c.panels);
    PropList data;
    saved->SaveWindowStateData(data);

    const boost::intrusive_ptr<TopLevelWindow> restored = MakeWindow();
    restored->SetMaximized(!c.maximized);
    // The window starts with the opposite flag and panel states, so a value that restoring skipped
    // would show up as a difference. The fourth child stays visible because a node without an id
    // is not saved.
    SetPanelVisibility(*restored, {!c.panels[0], !c.panels[1], !c.panels[2], true});
    ASSERT_TRUE(restored->RestoreWindowStateData(data));
    EXPECT_EQ(restored->GetFrame(), c.frame);
    EXPECT_EQ(restored->IsMaximized(), c.maximized);
    EXPECT_EQ(PanelVisibility(*restored), c.panels);
  }
}

TEST(WindowStateDataTest, TheStateIsWrittenAsKeysOfTheListOverEarlierOnes) {
  const boost::intrusive_ptr<TopLevelWindow> window = MakeWindow();
  window->SetFrame({10, 20, 30, 40});
  window->SetMaximized(true);
  window->GetChildren()[1]->SetVisible(false);

  PropList data;
  // One entry of each kind that may already be there: a foreign key, which must survive, an old
  // value, which must be overwritten, and a panel that no longer exists, which must disappear
  // because the panel list is written anew.
  data.SetString("HostKey", u"kept");
  data.SetInt("Left", 999);
  data.AddPropList("Panels")->SetBool("removed panel", true);
  window->SaveWindowStateData(data);

  PropList expected;
  expected.SetString("HostKey", u"kept");
  expected.SetInt("Left", 10);
  expected.SetInt("Top", 20);
  expected.SetInt("Right", 30);
  expected.SetInt("Bottom", 40);
  expected.SetBool("Maximized", true);
  PropList* panels = expected.AddPropList("Panels");
  panels->SetBool("queue", true);
  panels->SetBool("preview", false);
  panels->SetBool("log", true);
  EXPECT_TRUE(data == expected);
}

TEST(WindowStateDataTest, DataThatIsNotUsableLeavesTheWindowAsItWas) {
  PropList good;
  const boost::intrusive_ptr<TopLevelWindow> saved = MakeWindow();
  saved->SetFrame({0, 0, 500, 400});
  saved->SetMaximized(true);
  saved->GetChildren()[0]->SetVisible(false);
  saved->SaveWindowStateData(good);
  // Proves that the unspoiled data is accepted, so each refusal below is due to the one change
  // made to it.
  ASSERT_TRUE(MakeWindow()->RestoreWindowStateData(good));
  // A key may be missing, hold another type, or describe an empty frame. A UInt of 5 is refused
  // where an Int is expected, as is an Int of 1 for the Bool. Right equal to Left gives no width,
  // and Bottom -1 lies above Top 0.
  const std::function<void(PropList&)> spoil[] = {
      [](PropList& d) { d.Clear(); },
      [](PropList& d) { d.Remove("Left"); },
      [](PropList& d) { d.Remove("Bottom"); },
      [](PropList& d) { d.SetString("Top", u"0"); },
      [](PropList& d) { d.SetUInt("Right", 5u); },
      [](PropList& d) { d.SetInt("Right", 0), d.SetInt("Left", 0); },
      [](PropList& d) { d.SetInt("Bottom", -1), d.SetInt("Top", 0); },
      [](PropList& d) { d.Remove("Maximized"); },
      [](PropList& d) { d.SetInt("Maximized", 1); },
      [](PropList& d) { d.Remove("Panels"); },
      [](PropList& d) { d.SetBool("Panels", true); },
  };
  for (std::size_t i = 0; i < std::size(spoil); ++i) {
    SCOPED_TRACE(i);
    // Each change starts from a new copy, so the changes do not add up.
    PropList data = good;
    spoil[i](data);

    const boost::intrusive_ptr<TopLevelWindow> window = MakeWindow();
    window->SetFrame({1, 2, 3, 4});
    EXPECT_FALSE(window->RestoreWindowStateData(data));
    EXPECT_EQ(window->GetFrame(), (OS_TopLevelWindow::ScreenFrame{1, 2, 3, 4}));
    EXPECT_FALSE(window->IsMaximized());
    // The good data hides the first panel and sets the maximised flag, so these checks would catch
    // a restore that applied some values before it refused the rest.
    EXPECT_EQ(PanelVisibility(*window), (std::vector<bool>{true, true, true, true}));
  }
}

TEST(WindowStateDataTest, PanelsTheDataDoesNotNameKeepTheirVisibility) {
  PropList data;
  const boost::intrusive_ptr<TopLevelWindow> saved = MakeWindow();
  saved->SetFrame({0, 0, 640, 480});
  saved->SaveWindowStateData(data);
  // Adding the list again starts an empty one, so "queue" is now unnamed and must stay hidden as
  // set below. The unknown panel is ignored, and "log" keeps its visibility because its value is
  // an Int; a wrong type here skips one panel and does not refuse the data.
  PropList* panels = data.AddPropList("Panels");
  panels->SetBool("preview", false);
  panels->SetBool("no such panel", false);
  panels->SetInt("log", 0);

  const boost::intrusive_ptr<TopLevelWindow> window = MakeWindow();
  window->GetChildren()[0]->SetVisible(false);
  ASSERT_TRUE(window->RestoreWindowStateData(data));
  EXPECT_EQ(PanelVisibility(*window), (std::vector<bool>{false, false, true, true}));
}

}  // namespace
