/*
 * Checks which App is the running one and what its workspace and main window hold. GetApp falls
 * back to a default App whenever no host has been set, the host was destroyed, or null was set.
 * The window tests rely on intrusive reference counts and on a presenter to supply drawing.
 */
#include <hull/app/App.h>

#include <gtest/gtest.h>

#include <qelui/ui/HeadlessPresenter.h>
#include <qelworkspace/workspace/TopLevelWindow.h>

namespace {

using hull::app::App;
using qelworkspace::workspace::TopLevelWindow;

TEST(AppTest, ThereIsAlwaysARunningAppWhoseWorkspaceStartsWithoutAMainWindow) {
  App* app = App::GetApp();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(App::GetApp(), app);
  ASSERT_NE(app->GetWorkspace(), nullptr);
  EXPECT_EQ(app->GetWorkspace()->GetMainTopLevelWindow(), nullptr);
}

TEST(AppTest, HostSetsTheRunningAppAndItsMainWindow) {
  App* fallback = App::GetApp();
  {
    // The inner scope destroys the host while it is still the running app, so the check after it
    // shows that GetApp does not keep pointing at a dead object.
    App host;
    App::SetApp(&host);
    EXPECT_EQ(App::GetApp(), &host);
    boost::intrusive_ptr<TopLevelWindow> window(new TopLevelWindow(u"Ozrin"));
    host.GetWorkspace()->SetMainTopLevelWindow(window);
    EXPECT_EQ(App::GetApp()->GetWorkspace()->GetMainTopLevelWindow(), window.get());
    EXPECT_EQ(window->RefCount(), 2);  // the workspace holds it too
    // Each App has its own workspace, so the host's main window must not appear in the default
    // one.
    EXPECT_EQ(fallback->GetWorkspace()->GetMainTopLevelWindow(), nullptr);
  }
  // A running app that goes away hands back to the default one.
  EXPECT_EQ(App::GetApp(), fallback);
  App other;
  App::SetApp(&other);
  App::SetApp(nullptr);
  EXPECT_EQ(App::GetApp(), fallback);
}

TEST(TopLevelWindowTest, HasADrawSupplierOnlyOnceItIsOnADisplay) {
  boost::intrusive_ptr<TopLevelWindow> window(new TopLevelWindow(u"Ozrin"));
  EXPECT_EQ(window->UI_GetDrawSupplier(), nullptr);
  EXPECT_EQ(window->GetParentWindow(), nullptr);
  auto presenter = std::make_shared<qelui::ui::HeadlessPresenter>();
  window->SetPresenter(presenter);
  EXPECT_EQ(window->UI_GetDrawSupplier(), presenter->GetDrawSupplier());
  EXPECT_EQ(window->GetTitle(), u"Ozrin");
}

}  // namespace
