/*
 * Tests of when the shared scribe is built, reused and dropped, and of the divider colour's tie to
 * the default theme. Building is watched through counters: GetSharedScribe asks the workspace's
 * main window for its draw supplier, and the presenter behind that window answers with a supplier
 * that counts surface requests. The scribe outlives a single call and draws on a supplier owned by
 * the test, so it has to be released before the presenter and the App go away. The last test
 * drives the same release through the library's Initialize and Terminate calls.
 */
#include <ozr/foundation/OZRSharedUIUtils.h>

#include <atomic>

#include <gtest/gtest.h>

#include <hull/app/App.h>
#include <ozr/foundation/OZRLifecycle.h>
#include <qelui/scribe/CellSupplier.h>
#include <qelui/ui/HeadlessPresenter.h>
#include <qelui/ui/Theme.h>
#include <qelworkspace/workspace/TopLevelWindow.h>

#include "PrefsTestSupport.h"

namespace {

namespace SharedUIUtils = OZR::foundation::AppUtils::SharedUIUtils;
using qelui::scribe::ColorRGBA;

// A cell supplier that counts the surfaces asked of it and can refuse them.
class CountingSupplier : public qelui::scribe::CellSupplier {
 public:
  std::unique_ptr<qelui::scribe::SurfaceInterface> CreateSurface(int width, int height, bool opaque) override {
    ++surfacesAsked;
    lastWidth = width;
    lastHeight = height;
    lastOpaque = opaque;
    // The request is counted before the refusal, so a refused surface shows up in surfacesAsked
    // just like a granted one.
    return refuse ? nullptr : CellSupplier::CreateSurface(width, height, opaque);
  }

  int surfacesAsked = 0;
  int lastWidth = 0;
  int lastHeight = 0;
  bool lastOpaque = false;
  bool refuse = false;
};

// A presenter with that supplier; it shows nothing.
class CountingPresenter : public qelui::ui::HeadlessPresenter {
 public:
  qelui::scribe::SupplierInterface* GetDrawSupplier() override { return &supplier; }
  CountingSupplier supplier;
};

// A main window that counts how often its draw supplier is asked for.
class CountingWindow : public qelworkspace::workspace::TopLevelWindow {
 public:
  CountingWindow() : TopLevelWindow(u"Ozrin") {}
  qelui::scribe::SupplierInterface* UI_GetDrawSupplier() const override {
    ++supplierAsked;
    return TopLevelWindow::UI_GetDrawSupplier();
  }
  // Mutable because the override that increments it is const.
  mutable int supplierAsked = 0;
};

class SharedUIUtilsTest : public ::testing::Test {
 protected:
  SharedUIUtilsTest() : presenter(std::make_shared<CountingPresenter>()), window(new CountingWindow()) {
    hull::app::App::SetApp(&app);
  }
  ~SharedUIUtilsTest() override {
    // Has to happen in the destructor body: the members, and with them the presenter's supplier
    // that the scribe uses, are destroyed only after it.
    SharedUIUtils::ReleaseSharedScribe();
    hull::app::App::SetApp(nullptr);
  }

  // The presenter goes in first, so the window can supply drawing from the moment it is the main
  // window.
  void ShowMainWindow() {
    window->SetPresenter(presenter);
    app.GetWorkspace()->SetMainTopLevelWindow(window);
  }

  // Declared first and so destroyed last, after the fixture has let go of its window and
  // presenter.
  hull::app::App app;
  std::shared_ptr<CountingPresenter> presenter;
  boost::intrusive_ptr<CountingWindow> window;
};

TEST_F(SharedUIUtilsTest, WithoutAMainWindowThereIsNoScribe) { EXPECT_EQ(SharedUIUtils::GetSharedScribe(), nullptr); }

TEST_F(SharedUIUtilsTest, WithoutADrawSupplierNothingIsCachedAndALaterCallSucceeds) {
  app.GetWorkspace()->SetMainTopLevelWindow(window);  // not on a display yet
  EXPECT_EQ(SharedUIUtils::GetSharedScribe(), nullptr);
  EXPECT_EQ(SharedUIUtils::GetSharedScribe(), nullptr);
  // One lookup for each of the two failed calls shows that the failure is not remembered, and
  // without a supplier no surface is requested.
  EXPECT_EQ(window->supplierAsked, 2);
  EXPECT_EQ(presenter->supplier.surfacesAsked, 0);

  window->SetPresenter(presenter);
  qelui::scribe::Scribe* scribe = SharedUIUtils::GetSharedScribe();
  ASSERT_NE(scribe, nullptr);
  EXPECT_EQ(scribe->GetSupplier(), &presenter->supplier);
  EXPECT_EQ(presenter->supplier.surfacesAsked, 1);
}

TEST_F(SharedUIUtilsTest, ASecondCallReturnsTheSameScribeWithoutTouchingTheWindow) {
  ShowMainWindow();
  qelui::scribe::Scribe* first = SharedUIUtils::GetSharedScribe();
  ASSERT_NE(first, nullptr);
  // One lookup and one opaque surface of 1 by 1 are the whole cost of building the scribe.
  EXPECT_EQ(window->supplierAsked, 1);
  EXPECT_EQ(presenter->supplier.surfacesAsked, 1);
  EXPECT_EQ(presenter->supplier.lastWidth, 1);
  EXPECT_EQ(presenter->supplier.lastHeight, 1);
  EXPECT_TRUE(presenter->supplier.lastOpaque);

  EXPECT_EQ(SharedUIUtils::GetSharedScribe(), first);
  // Both counters still at 1 show that the second call was answered from the cache, without a new
  // lookup.
  EXPECT_EQ(window->supplierAsked, 1);
  EXPECT_EQ(presenter->supplier.surfacesAsked, 1);

  // It measures with the window's supplier: character cells.
  EXPECT_EQ(first->MeasureText(u"Ozrin").width, 5);
  // Each of the two Chinese characters takes two cells, so 2 * 2 = 4, while the five Latin letters
  // above take one each.
  EXPECT_EQ(first->MeasureText(u"\u6F22\u5B57").width, 4);
}

TEST_F(SharedUIUtilsTest, ARefusedSurfaceGivesNullAndIsTriedAgain) {
  ShowMainWindow();
  presenter->supplier.refuse = true;
  EXPECT_EQ(SharedUIUtils::GetSharedScribe(), nullptr);
  presenter->supplier.refuse = false;
  EXPECT_NE(SharedUIUtils::GetSharedScribe(), nullptr);
  // One refused request plus one granted request; a remembered failure would have left this at 1.
  EXPECT_EQ(presenter->supplier.surfacesAsked, 2);
}

TEST_F(SharedUIUtilsTest, ReleaseThenGetBuildsANewSurfaceAndScribe) {
  ShowMainWindow();
  qelui::scribe::Scribe* first = SharedUIUtils::GetSharedScribe();
  ASSERT_NE(first, nullptr);
  SharedUIUtils::ReleaseSharedScribe();
  SharedUIUtils::ReleaseSharedScribe();  // a second release does nothing

  qelui::scribe::Scribe* second = SharedUIUtils::GetSharedScribe();
  ASSERT_NE(second, nullptr);
  // The counters prove the rebuild, not a comparison of pointers, because the new scribe may be
  // placed at the address of the freed one.
  EXPECT_EQ(window->supplierAsked, 2);
  EXPECT_EQ(presenter->supplier.surfacesAsked, 2);
  EXPECT_NE(second->GetSurface(), nullptr);
}

// An early release must also leave nothing behind that stops a later creation.
TEST_F(SharedUIUtilsTest, ReleaseBeforeAnyCreationDoesNothing) {
  SharedUIUtils::ReleaseSharedScribe();
  ShowMainWindow();
  EXPECT_NE(SharedUIUtils::GetSharedScribe(), nullptr);
}

TEST_F(SharedUIUtilsTest, DividerColourIsColour4000000OfTheDefaultTheme) {
  const auto builtIn = qelui::ui::Theme::GetTheme(qelui::ui::GetDefaultThemeName(), false);
  ASSERT_TRUE(builtIn);
  const ColorRGBA builtInDivider = builtIn->GetColor(4000000);
  EXPECT_GT(builtInDivider.alpha, 0);  // the built-in theme defines it
  EXPECT_EQ(SharedUIUtils::GetOZRDividerColor(), builtInDivider);

  const ColorRGBA red{1, 0, 0, 1};
  // Registering a theme only makes it available by name; the divider follows it once that name
  // becomes the default.
  qelui::ui::Theme::RegisterTheme(new qelui::ui::Theme(u"Signal", {{4000000, red}, {qelui::ui::kColorWindowText, {}}}));
  EXPECT_EQ(SharedUIUtils::GetOZRDividerColor(), builtInDivider);  // not the default yet
  qelui::ui::SetDefaultThemeName(u"Signal");
  EXPECT_EQ(SharedUIUtils::GetOZRDividerColor(), red);
  // The default theme name is shared by the whole process, so it is put back for later tests. The
  // checks after the change are EXPECTs, which do not return early and skip this line.
  qelui::ui::SetDefaultThemeName(qelui::ui::kBuiltInThemeName);
}

// The library's last Terminate releases the shared scribe.
class SharedScribeLifecycleTest : public ozr::testing::FoundationHomeTest {};

TEST_F(SharedScribeLifecycleTest, LastTerminateReleasesTheSharedScribe) {
  hull::app::App app;
  hull::app::App::SetApp(&app);
  auto presenter = std::make_shared<CountingPresenter>();
  app.GetWorkspace()->SetMainTopLevelWindow(new qelworkspace::workspace::TopLevelWindow(u"Ozrin", presenter));

  OZR::foundation::Initialize();
  OZR::foundation::Initialize();
  // Two Initialize calls need two Terminate calls: the first leaves the scribe in place with the
  // count at 1, the second drops it, and the next request raises the count to 2.
  ASSERT_NE(SharedUIUtils::GetSharedScribe(), nullptr);
  OZR::foundation::Terminate();
  ASSERT_NE(SharedUIUtils::GetSharedScribe(), nullptr);
  EXPECT_EQ(presenter->supplier.surfacesAsked, 1);  // still the same one
  OZR::foundation::Terminate();
  ASSERT_NE(SharedUIUtils::GetSharedScribe(), nullptr);
  EXPECT_EQ(presenter->supplier.surfacesAsked, 2);  // made anew after the last Terminate
  // This scribe was made after the last Terminate, so no further Terminate will drop it; it has to
  // go while the presenter and the App still exist.
  SharedUIUtils::ReleaseSharedScribe();
  hull::app::App::SetApp(nullptr);
}

}  // namespace
