/*
 * Checks how the preferences store keeps the rectangles of three windows and the state of the main
 * window. A table of member function pointers lets the same checks run over each window, and a
 * helper fills the out-values with marker numbers first, so that a value the getter leaves alone
 * can be told from one it wrote. Some tests work on the store in memory, others go through the
 * preferences file, and the last one reads the state back in a second process.
 */
#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPreferences.h>

#include <array>
#include <string>

#include <gtest/gtest.h>
#include <qelui/ui/UI_SubView.h>
#include <qelworkspace/workspace/TopLevelWindow.h>
#include <boost/intrusive_ptr.hpp>

#include "ChildProcess.h"
#include "PrefsTestSupport.h"

namespace {

using namespace OZR::foundation;
using qelcore::proplist::PropList;
using qelworkspace::workspace::TopLevelWindow;
using Rect = std::array<int, 4>;

class WindowGeometryTest : public ozr::testing::FoundationHomeTest {};

// The three windows with their getters, setters, keys and built-in rectangles
// (none for the metadata window: the caller's values stay).
struct WindowCase {
  const char* name;
  std::string key;
  // Pointers to members, so that one loop can call a different getter and setter for each window.
  bool (CPreferences::*get)(int&, int&, int&, int&);
  bool (CPreferences::*set)(int, int, int, int);
  // When false, builtIn is not looked at and kCallerValues are expected in its place.
  bool hasBuiltIn;
  Rect builtIn;
};

// The order matters: a test below picks the metadata window as element 2.
std::vector<WindowCase> Windows() {
  return {
      {"main", "WindowPos", &CPreferences::GetWindowPos, &CPreferences::SetWindowPos, true, {100, 100, 909, 735}},
      {"settings",
       "SettingsWindowPos",
       &CPreferences::GetSettingsWindowPos,
       &CPreferences::SetSettingsWindowPos,
       true,
       {0, 0, 1151, 686}},
      {"metadata",
       "MetadataWindowPos",
       &CPreferences::GetMetadataWindowPos,
       &CPreferences::SetMetadataWindowPos,
       false,
       {}},
  };
}

// Four different negative numbers, unlike any built-in or stored edge in these tests, so an
// untouched or swapped out-value shows up in the comparison.
constexpr Rect kCallerValues = {-7, -8, -9, -10};

// Calls a getter with kCallerValues in the out-values.
std::pair<bool, Rect> Get(CPreferences& preferences, const WindowCase& window) {
  Rect rect = kCallerValues;
  // The array elements are passed as the four references, in the order left, top, right, bottom.
  const bool stored = (preferences.*window.get)(rect[0], rect[1], rect[2], rect[3]);
  return {stored, rect};
}

TEST_F(WindowGeometryTest, AFreshStoreGivesTheBuiltInRectanglesOrTheCallersValues) {
  CPreferences& preferences = CPreferences::GetInstance();
  for (const WindowCase& window : Windows()) {
    SCOPED_TRACE(window.name);
    const auto [stored, rect] = Get(preferences, window);
    // False means that nothing was stored, even where the getter has filled in a built-in
    // rectangle.
    EXPECT_FALSE(stored);
    EXPECT_EQ(rect, window.hasBuiltIn ? window.builtIn : kCallerValues);
  }
}

TEST_F(WindowGeometryTest, ASetRectangleReadsBackAndIsSavedAsFourEdges) {
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  for (const WindowCase& window : Windows()) {
    SCOPED_TRACE(window.name);
    EXPECT_TRUE((preferences.*window.set)(1, 2, 3, 4));
    EXPECT_EQ(Get(preferences, window), std::make_pair(true, Rect{1, 2, 3, 4}));
  }
  // The test itself asks for no save, so the file has to be complete once Terminate has returned.
  Terminate();

  const PropList saved = ozr::testing::ReadPropListFile(PrefsFilePath());
  const PropList* group = saved.FindPropList("OZR");
  ASSERT_NE(group, nullptr);
  // The lists are compared whole, so an additional key or an edge stored as another type fails the
  // test too.
  PropList edges;
  edges.SetInt("Left", 1);
  edges.SetInt("Top", 2);
  edges.SetInt("Right", 3);
  edges.SetInt("Bottom", 4);
  for (const WindowCase& window : Windows()) {
    SCOPED_TRACE(window.name);
    const PropList* rect = group->FindPropList(window.key);
    ASSERT_NE(rect, nullptr);
    EXPECT_TRUE(*rect == edges);
  }
}

TEST_F(WindowGeometryTest, AnEdgeThatIsMissingOrNotAnIntegerKeepsTheBuiltInOrTheCallersValue) {
  // Top is text and Bottom is left out, which gives one edge of each unusable kind beside two good
  // ones.
  ozr::testing::WritePropListFile(PrefsFilePath(), ozr::testing::PrefsWithGroup([](PropList& group) {
                                    for (const char* key : {"WindowPos", "SettingsWindowPos", "MetadataWindowPos"}) {
                                      PropList* rect = group.AddPropList(key);
                                      rect->SetInt("Left", 11);
                                      rect->SetString("Top", u"12");
                                      rect->SetInt("Right", 13);
                                    }
                                  }));
  CPreferences& preferences = CPreferences::GetInstance();
  for (const WindowCase& window : Windows()) {
    SCOPED_TRACE(window.name);
    const Rect fallback = window.hasBuiltIn ? window.builtIn : kCallerValues;
    // Each edge falls back by itself, and the getter still answers true because the list is there.
    // The main window gives 11, 100, 13, 735 and the metadata window 11, -8, 13, -10.
    EXPECT_EQ(Get(preferences, window), std::make_pair(true, Rect{11, fallback[1], 13, fallback[3]}));
  }
}

TEST_F(WindowGeometryTest, WithoutAnApplicationGroupGettersCreateNothingAndSettersCreateIt) {
  CPreferences& preferences = CPreferences::GetInstance();
  // Leaves mAppPrefs null, as checked below, so the getters have to cope without a group until a
  // setter makes one.
  preferences.ClearPreferences();
  for (const WindowCase& window : Windows()) {
    SCOPED_TRACE(window.name);
    EXPECT_FALSE(Get(preferences, window).first);
  }
  boost::intrusive_ptr<TopLevelWindow> mainWindow(new TopLevelWindow(u"Main"));
  EXPECT_FALSE(preferences.GetMainWindowState(*mainWindow));
  // Checked after all the getters have run: reading must not bring the group into being.
  EXPECT_EQ(preferences.mAppPrefs, nullptr);

  EXPECT_TRUE(preferences.SetMetadataWindowPos(5, 6, 7, 8));
  ASSERT_NE(preferences.mAppPrefs, nullptr);
  EXPECT_EQ(Get(preferences, Windows()[2]), std::make_pair(true, Rect{5, 6, 7, 8}));
}

// A main window with the panels "queue", "preview" and "log".
boost::intrusive_ptr<TopLevelWindow> MakeMainWindow() {
  // The IDs and their order are relied on below: child 1 is the "preview" panel, and the second
  // process prints the panels by ID.
  boost::intrusive_ptr<TopLevelWindow> window(new TopLevelWindow(u"Main"));
  for (const char* id : {"queue", "preview", "log"}) {
    boost::intrusive_ptr<qelui::ui::UI_SubView> panel(new qelui::ui::UI_SubView);
    panel->SetID(id);
    window->AddChild(panel);
  }
  return window;
}

TEST_F(WindowGeometryTest, MainWindowStateIsAbsentOnAFreshStoreAndUnusableStateIsRefused) {
  CPreferences& preferences = CPreferences::GetInstance();
  const boost::intrusive_ptr<TopLevelWindow> window = MakeMainWindow();
  window->SetFrame({1, 2, 3, 4});
  EXPECT_FALSE(preferences.GetMainWindowState(*window));

  // The list exists this time but its left edge is text. The state has to be refused as a whole,
  // with the frame set above left as it was.
  preferences.mAppPrefs->AddPropList("MainWindowState")->SetString("Left", u"not a number");
  EXPECT_FALSE(preferences.GetMainWindowState(*window));
  EXPECT_EQ(window->GetFrame(), (TopLevelWindow::ScreenFrame{1, 2, 3, 4}));
}

TEST_F(WindowGeometryTest, SavingTheStateKeepsOtherKeysOfTheList) {
  CPreferences& preferences = CPreferences::GetInstance();
  // A key the window code does not write itself. It has to survive, so saving must update the
  // existing list and not replace it.
  preferences.mAppPrefs->AddPropList("MainWindowState")->SetInt("HostLayoutVersion", 3);
  const boost::intrusive_ptr<TopLevelWindow> window = MakeMainWindow();
  window->SetFrame({10, 20, 30, 40});
  EXPECT_TRUE(preferences.SetMainWindowState(*window));

  const PropList* state = preferences.mAppPrefs->FindPropList("MainWindowState");
  ASSERT_NE(state, nullptr);
  int value = 0;
  EXPECT_TRUE(state->GetInt("HostLayoutVersion", value));
  EXPECT_EQ(value, 3);
  EXPECT_TRUE(state->GetInt("Right", value));
  // The third number of the frame comes back as it is under "Right": the frame is stored as edges,
  // not as a width.
  EXPECT_EQ(value, 30);
}

TEST_F(WindowGeometryTest, AWindowSavedInOneRunIsRestoredInTheNextProcess) {
  Initialize();
  const boost::intrusive_ptr<TopLevelWindow> window = MakeMainWindow();
  // A negative left edge, the maximized flag and one hidden panel all differ from plain defaults,
  // so a part that is not restored shows in the output.
  window->SetFrame({-1280, 64, 1400, 900});
  window->SetMaximized(true);
  window->GetChildren()[1]->SetVisible(false);
  ASSERT_TRUE(CPreferences::GetInstance().SetMainWindowState(*window));
  // Has to come before the child starts, which can get the state only from what is on disk.
  Terminate();

  const std::optional<ozr::testing::ChildProcess::Result> child =
      ozr::testing::RunChild(OZR_PREFS_CHILD, {"restore-window"});
  ASSERT_TRUE(child.has_value()) << "the second process did not finish";
  EXPECT_EQ(child->exitCode, 0);
  // The line carries the four edges, then 1 for maximized, then the visibility of each panel, with
  // 0 for the hidden "preview".
  EXPECT_EQ(child->output, "1 -1280 64 1400 900 1 queue=1 preview=0 log=1\n");
}

}  // namespace
