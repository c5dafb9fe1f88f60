// The batch progress dialog as a desktop window, on an X server started by the
// test: it is found by its title, photographed with its bar advancing, and
// cancelled by a click on Cancel, by Esc and by closing the window, as a user
// does (the X server's own input, through xdotool, and the close message a
// window manager sends).

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtk/gtk.h>

#include <gtest/gtest.h>
#include <boost/intrusive_ptr.hpp>

#include <qelcore/threads/AsyncEventLoopAdaptor.h>
#include <qelui/controls/UI_StaticText.h>
#include <qelui/controls/UI_TextButton.h>
#include <qelui/gtk/GtkPresenter.h>
#include <qelui/ui/Theme.h>
#include <qelui/ui/UI_Dialog.h>

#include "WindowBatchTest.h"
#include "XWindowPicture.h"
#include "XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using ozr::testing::Color;
using ozr::testing::Eventually;
using ozr::testing::kPatience;
using ozr::testing::ShellOutput;
using ozr::testing::WindowPicture;
using ozr::testing::XConnection;

class DialogWindowTest : public ozr::testing::WindowBatchTest {
 protected:
  // Runs a batch that advances steadily until cancelled (starting again from
  // 0 once it has reached the end, so the bar keeps moving however fast the
  // steps come), while `user` (on a thread of its own) finds the window and
  // acts on it; `user` is to end the batch, and the test fails when it has
  // not. Returns what BeginBatchOperation returned.
  bool RunBatch(const std::function<void(unsigned long window)>& user, float step = 0.0005f,
                std::chrono::microseconds pause = 4ms, qelui::ui::OS_Window* parent = nullptr) {
    const bool completed = WindowBatchTest::RunBatch(
        {.job = "Encoding clip_3.mov (3 of 8)", .step = step, .pause = pause, .parent = parent}, user);
    EXPECT_FALSE(notCancelled_) << "the dialog did not close";
    return completed;
  }
};

// The window in the theme the desktop asks for (light, or dark through the
// setting an application follows), its bar advancing in the theme's accent.
TEST_F(DialogWindowTest, TheWindowShowsItsBarAdvancingInTheDesktopsThemeAndACancelClickEndsTheBatch) {
  const struct {
    const char* theme;
    gboolean preferDark;
    bool dark;
  } cases[] = {{"light", FALSE, false}, {"dark", TRUE, true}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.theme);
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", testCase.preferDark, nullptr);
    const bool completed = RunBatch([&](unsigned long window) {
      EXPECT_EQ(ShellOutput("xdotool getwindowname " + std::to_string(window)), kTitle);
      // Without a parent, in the middle of the 800 x 600 screen.
      EXPECT_TRUE(Eventually([&] {
        int x = 0, y = 0, width = 0, height = 0;
        const std::string geometry = ShellOutput("xdotool getwindowgeometry " + std::to_string(window));
        if (std::sscanf(geometry.c_str(), "Window %*s Position: %d,%d %*s %*s Geometry: %dx%d", &x, &y, &width,
                        &height) != 4)
          return false;
        return std::abs(x - (800 - width) / 2) <= 1 && std::abs(y - (600 - height) / 2) <= 1;
      })) << ShellOutput("xdotool getwindowgeometry " + std::to_string(window));
      // Two pictures, the bar further along in the second.
      int earlier = 0;
      ASSERT_TRUE(Eventually([&] {
        WindowPicture picture(Display(), window);
        earlier = picture.Taken() ? picture.CountAccent() : 0;
        return earlier > 0;
      }));
      int later = 0;
      ASSERT_TRUE(Eventually([&] {
        WindowPicture picture(Display(), window);
        later = picture.Taken() ? picture.CountAccent() : 0;
        // Some columns further (the bar fills in about eight seconds).
        if (later < earlier + 100) return false;
        picture.WritePNG(std::filesystem::path(OZR_ARTIFACT_DIR) /
                         ("dialog-window-" + std::string(testCase.theme) + ".png"));
        return true;
      })) << "the bar did not advance: "
          << earlier << " then " << later << " accent pixels";

      WindowPicture picture(Display(), window);
      const Color background = picture.At(12, picture.Height() - 12);
      const int brightness = (background.red + background.green + background.blue) / 3;
      if (testCase.dark)
        EXPECT_LT(brightness, 90) << "a light window in the dark theme";
      else
        EXPECT_GT(brightness, 180) << "a dark window in the light theme";

      int x = 0, y = 0;
      ASSERT_TRUE(picture.CentreOfLastRow(x, y)) << "no Cancel button in the window";
      ShellOutput("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
                  std::to_string(y) + " click 1");
    });
    EXPECT_FALSE(completed);
    EXPECT_EQ(operation_->Cancels(), 1);
    EXPECT_GT(presenter_->FramesDrawn(), 0u);
    dialog_.reset();
  }
}

TEST_F(DialogWindowTest, EscAndClosingTheWindowAreCancelRequests) {
  const struct {
    const char* how;
    std::function<void(unsigned long)> act;
  } cases[] = {
      {"Esc",
       [&](unsigned long window) {
         ShellOutput("xdotool windowfocus --sync " + std::to_string(window) + " key Escape");
       }},
      {"close", [&](unsigned long window) { XConnection(Display()).SendCloseRequest(window); }},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.how);
    EXPECT_FALSE(RunBatch(testCase.act));
    EXPECT_EQ(operation_->Cancels(), 1);
    // The window is gone with the dialog.
    EXPECT_TRUE(
        Eventually([&] { return ShellOutput("xdotool search --name '^" + std::string(kTitle) + "$'").empty(); }));
    dialog_.reset();
  }
}

TEST_F(DialogWindowTest, PaintsAtMostThirtyTimesASecondHoweverFastProgressArrives) {
  // The toolkit's own transitions (as the window opens and takes the focus)
  // run at the display's rate for a few tenths of a second, as a user who
  // turned animations off does not see them; the limit is on what progress
  // makes the window draw.
  g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
  double rate = 0;
  const bool completed = RunBatch(
      [&](unsigned long window) {
        ASSERT_TRUE(Eventually([&] { return presenter_->FramesDrawn() > 0; }));
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t first = presenter_->FramesDrawn();
        // Measured over a second of progress arriving as fast as a worker can send it.
        std::this_thread::sleep_for(1s);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rate = static_cast<double>(presenter_->FramesDrawn() - first) / seconds;
        XConnection(Display()).SendCloseRequest(window);
      },
      0.000001f, 0us);
  EXPECT_FALSE(completed);
  EXPECT_LE(rate, qelui::gtk::GtkPresenter::kMaxFramesPerSecond + 1.5);
  EXPECT_GT(rate, 1);
}

TEST_F(DialogWindowTest, WithAParentWindowTheDialogIsItsDialog) {
  boost::intrusive_ptr<qelui::ui::UI_Dialog> parent(
      new qelui::ui::UI_Dialog(nullptr, nullptr, u"Ozrin main window", false, true, qelui::ui::Size{640, 400}));
  presenter_->Show(*parent);
  const std::string parentWindow = ShellOutput("xdotool search --sync --name '^Ozrin main window$'");
  ASSERT_FALSE(parentWindow.empty());
  unsigned long owner = 0;
  EXPECT_FALSE(RunBatch(
      [&](unsigned long window) {
        owner = XConnection(Display()).TransientFor(window);
        ShellOutput("xdotool windowfocus --sync " + std::to_string(window) + " key Escape");
      },
      0.0005f, 4ms, parent.get()));
  EXPECT_EQ(owner, std::stoul(parentWindow));
  presenter_->Hide(*parent);
}

// A host's own kind of control, which the desktop has no widget for: a
// swatch of one colour.
class Swatch : public qelui::ui::UI_Node {
 public:
  static constexpr Color kColor{200, 30, 160};

  void Draw(const qelui::ui::DrawContext& context) const override {
    context.scribe.FillRect(
        context.ToSurface(GetBounds()),
        qelui::scribe::ColorRGBA{kColor.red / 255.0f, kColor.green / 255.0f, kColor.blue / 255.0f, 1});
  }
};

// A window of other controls, its own bounds offset: a text too long for it
// is shortened rather than widening the window, a control with no widget is
// painted at its size, a Return presses only the button that has the focus
// (the window has no default button), and a click reaches the button under
// it.
TEST_F(DialogWindowTest, AWindowOfOtherControlsKeepsItsWidthPaintsWhatHasNoWidgetAndPassesKeysAndClicks) {
  boost::intrusive_ptr<qelui::ui::UI_Dialog> dialog(
      new qelui::ui::UI_Dialog(nullptr, nullptr, u"Other controls", false, false, qelui::ui::Size{300, 190}));
  dialog->SetBounds(qelui::ui::Rect{100, 50, 300, 190});
  boost::intrusive_ptr<qelui::controls::UI_StaticText> text(new qelui::controls::UI_StaticText);
  text->SetBounds(qelui::ui::Rect{10, 10, 280, 20});
  text->SetValue(qelcore::UString(60, u'w') + u" and more words");
  boost::intrusive_ptr<Swatch> swatch(new Swatch);
  swatch->SetBounds(qelui::ui::Rect{10, 40, 60, 40});
  boost::intrusive_ptr<qelui::controls::UI_TextButton> press(new qelui::controls::UI_TextButton);
  press->SetText(u"Press");
  press->SetBounds(qelui::ui::Rect{20, 100, 80, 30});
  press->SetFocusable(false);  // as archives mark buttons; the keyboard reaches it all the same
  boost::intrusive_ptr<qelui::controls::UI_TextButton> cancel(new qelui::controls::UI_TextButton);
  cancel->SetText(u"Cancel");
  cancel->SetBounds(qelui::ui::Rect{110, 145, 80, 30});
  dialog->AddChild(text);
  dialog->AddChild(swatch);
  dialog->AddChild(press);
  dialog->AddChild(cancel);
  dialog->SetCancelButton(cancel);
  std::atomic<int> presses{0}, cancels{0};
  press->SetClickHandler([&] { ++presses; });
  cancel->SetClickHandler([&] { ++cancels; });
  presenter_->Show(*dialog);
  std::thread user([&] {
    const std::string id = ShellOutput("xdotool search --sync --name '^Other controls$'");
    const unsigned long window = std::strtoul(id.c_str(), nullptr, 10);
    ASSERT_NE(window, 0u);
    int x = 0, y = 0, painted = 0, width = 0;
    ASSERT_TRUE(Eventually([&] {
      WindowPicture picture(Display(), window);
      if (!picture.Taken() || !picture.CentreOfLastRow(x, y)) return false;
      painted = picture.Count(Swatch::kColor);
      width = picture.Width();
      return painted > 0;
    })) << "the window was never drawn";
    EXPECT_EQ(width, 300);
    EXPECT_NEAR(painted, 60 * 40, 60 * 40 / 10);
    // The window opens with Cancel focused; Shift+Tab goes back to Press.
    ShellOutput("xdotool windowfocus --sync " + std::to_string(window) + " key shift+Tab Return");
    EXPECT_TRUE(Eventually([&] { return presses > 0; })) << "Return did not press the focused button";
    ShellOutput("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
                std::to_string(y) + " click 1");
  });
  // The main loop serves the window until the click on Cancel, at most kPatience.
  loop_->RunUntil([&] { return cancels > 0; }, static_cast<int>(std::chrono::milliseconds(kPatience).count()));
  user.join();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(cancels, 1);
  presenter_->Hide(*dialog);
}

}  // namespace
