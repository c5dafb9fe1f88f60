/*
 * Runs modal dialogs on a headless presenter and checks how they close, nest and fail, then covers
 * control updates from several threads, themes, the default presenter at exit and reference
 * counting. The dialog tests share one pattern: the fixture makes the current thread the main
 * thread, a task is posted to its loop, and RunModal then runs that task while the dialog is up.
 * Work that must happen during a run therefore has to be posted before RunModal is called, since
 * that call blocks until the dialog is closed or a task throws.
 */
#include <qelui/ui/UI_Dialog.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include <Watchdog.h>
#include <qelcore/Error.h>
#include <qelcore/threads/MainThread.h>
#include <qelcore/utility/RefCountedObject.h>
#include <qelui/controls/UI_Button.h>
#include <qelui/controls/UI_ProgressBar.h>
#include <qelui/controls/UI_StaticText.h>
#include <qelui/ui/HeadlessPresenter.h>
#include <qelui/ui/Theme.h>

namespace {

using namespace std::chrono_literals;
using qelui::ui::kDialogResponseCancel;
using qelui::ui::kDialogResponseOk;

// A dialog that records how its cancel path was reached.
class RecordingDialog : public qelui::ui::UI_Dialog {
 public:
  explicit RecordingDialog(std::shared_ptr<qelui::ui::Presenter> presenter = nullptr)
      : UI_Dialog(nullptr, nullptr, u"Test", true, false, qelui::ui::Size{100, 50}) {
    // With no presenter given, the one the base class set up stays in place.
    if (presenter) SetPresenter(std::move(presenter));
  }
  // Notes the thread and the count before passing the call on, so a test can tell that the path
  // was taken once and on the main thread, which the response code alone would not show.
  void DefaultCloseCancel() override {
    cancelledOnMainThread = qelcore::threads::CurrentThreadIsMainThread();
    ++cancels;
    UI_Dialog::DefaultCloseCancel();
  }
  int cancels = 0;
  bool cancelledOnMainThread = false;
};

class DialogTest : public ::testing::Test {
 protected:
  // The fixture owns this pointer to the loop: tests post through it, and a test that resets it
  // leaves the main thread without a loop.
  void SetUp() override { loop_ = qelcore::threads::RegisterCurrentThreadAsMainThread(); }

  // The watchdog spans the whole run, because a dialog that misses its close would block here with
  // nothing else to end it. An exception from the run passes through to the caller.
  int RunModal(qelui::ui::UI_Dialog& dialog) {
    ozr::testing::Watchdog watchdog(30s, "RunModal");
    return dialog.RunModal();
  }

  boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor> loop_;
  std::shared_ptr<qelui::ui::HeadlessPresenter> presenter_ = std::make_shared<qelui::ui::HeadlessPresenter>();
};

TEST_F(DialogTest, PostCloseFromAnotherThreadEndsTheModalRun) {
  boost::intrusive_ptr<RecordingDialog> dialog(new RecordingDialog(presenter_));
  std::atomic<bool> shownWhileRunning{false};
  // Posted ahead of the run, the task executes inside it, which is the one time the dialog is both
  // in front and running. The close then comes from a second thread, and its 7 must come back as
  // the result of RunModal.
  loop_->Post([&] {
    shownWhileRunning = presenter_->FrontWindow() == dialog.get() && dialog->IsRunningModal();
    std::thread([&] { dialog->PostClose(7); }).detach();
  });
  EXPECT_EQ(RunModal(*dialog), 7);
  EXPECT_TRUE(shownWhileRunning.load());
  EXPECT_EQ(presenter_->FrontWindow(), nullptr);
  EXPECT_FALSE(dialog->IsRunningModal());
}

TEST_F(DialogTest, CloseAskedForBeforeTheRunEndsItAtOnceAndOnlyOnce) {
  boost::intrusive_ptr<RecordingDialog> dialog(new RecordingDialog(presenter_));
  // Joining the thread makes sure the close is already pending when the run starts. PostClose
  // without an argument stands for the OK response.
  std::thread([&] { dialog->PostClose(); }).join();
  EXPECT_EQ(RunModal(*dialog), kDialogResponseOk);
  // The close was used up: the next run waits for a close of its own.
  loop_->Post([&] { dialog->DefaultCloseCancel(); });
  EXPECT_EQ(RunModal(*dialog), kDialogResponseCancel);
}

TEST_F(DialogTest, ClickOnTheCancelButtonReachesTheCancelPathOnTheUIThread) {
  boost::intrusive_ptr<RecordingDialog> dialog(new RecordingDialog(presenter_));
  boost::intrusive_ptr<qelui::controls::UI_Button> button(new qelui::controls::UI_Button());
  dialog->AddChild(button);
  dialog->SetCancelButton(button);
  // The other thread merely posts; the click itself runs in the modal loop on the main thread. The
  // join guarantees that the click is queued before the run begins.
  std::thread([&] { loop_->Post([button] { button->Click(); }); }).join();
  EXPECT_EQ(RunModal(*dialog), kDialogResponseCancel);
  EXPECT_EQ(dialog->cancels, 1);
  EXPECT_TRUE(dialog->cancelledOnMainThread);

  // A disabled button does nothing; the cancel key still clicks it when enabled.
  button->SetEnabled(false);
  button->Click();
  EXPECT_EQ(dialog->cancels, 1);
  button->SetEnabled(true);
  // The request reaches the cancel path through the button, and the count must go from 1 to 2: a 3
  // would mean that the button and the dialog had both cancelled.
  loop_->Post([&] { dialog->OnCancelRequest(); });
  EXPECT_EQ(RunModal(*dialog), kDialogResponseCancel);
  EXPECT_EQ(dialog->cancels, 2);

  // Once it is no longer the cancel button its clicks are its own.
  dialog->SetCancelButton(nullptr);
  button->Click();
  EXPECT_EQ(dialog->cancels, 2);
}

TEST_F(DialogTest, CancelKeyWithoutACancelButtonCancels) {
  boost::intrusive_ptr<RecordingDialog> dialog(new RecordingDialog(presenter_));
  loop_->Post([&] { dialog->OnCancelRequest(); });
  EXPECT_EQ(RunModal(*dialog), kDialogResponseCancel);
  EXPECT_EQ(dialog->cancels, 1);
}

TEST_F(DialogTest, RunModalRefusesOtherThreadsAndAMissingLoop) {
  boost::intrusive_ptr<RecordingDialog> dialog(new RecordingDialog(presenter_));
  // The expectation sits inside the thread's function because an exception that left it would end
  // the process.
  std::thread([&] { EXPECT_THROW(dialog->RunModal(), qelcore::Error); }).join();
  loop_.reset();  // the main thread's loop is gone
  EXPECT_THROW(dialog->RunModal(), qelcore::Error);
  // Neither refused run may leave the dialog showing in the presenter.
  EXPECT_EQ(presenter_->FrontWindow(), nullptr);
}

TEST_F(DialogTest, ExceptionOfATaskLeavesTheRunWithTheDialogHidden) {
  boost::intrusive_ptr<RecordingDialog> dialog(new RecordingDialog(presenter_));
  // The exception is thrown inside the loop and must come out of RunModal itself, with the dialog
  // taken down on the way.
  loop_->Post([] { throw std::runtime_error("task failed"); });
  EXPECT_THROW(RunModal(*dialog), std::runtime_error);
  EXPECT_EQ(presenter_->FrontWindow(), nullptr);
  EXPECT_FALSE(dialog->IsRunningModal());
}

TEST_F(DialogTest, NestedDialogsStackInThePresenter) {
  boost::intrusive_ptr<RecordingDialog> outer(new RecordingDialog(presenter_));
  boost::intrusive_ptr<RecordingDialog> inner(new RecordingDialog(presenter_));
  qelui::ui::OS_Window* frontDuringInner = nullptr;
  qelui::ui::OS_Window* frontAfterInner = nullptr;
  // The outer run executes this task, which queues a second one and then starts the inner run.
  // Only that inner run gets to the queued task, so it sees the inner dialog in front and closes
  // it. Control then returns here, where the outer dialog must be in front again before it is
  // closed in turn.
  loop_->Post([&] {
    loop_->Post([&] {
      frontDuringInner = presenter_->FrontWindow();
      inner->PostClose();
    });
    inner->RunModal();
    frontAfterInner = presenter_->FrontWindow();
    outer->PostClose();
  });
  EXPECT_EQ(RunModal(*outer), kDialogResponseOk);
  EXPECT_EQ(frontDuringInner, inner.get());
  EXPECT_EQ(frontAfterInner, outer.get());
}

// Controls take updates from any thread; readers always see a whole value.
TEST_F(DialogTest, ControlsTakeUpdatesFromManyThreads) {
  boost::intrusive_ptr<RecordingDialog> dialog(new RecordingDialog(presenter_));
  boost::intrusive_ptr<qelui::controls::UI_StaticText> text(new qelui::controls::UI_StaticText());
  boost::intrusive_ptr<qelui::controls::UI_ProgressBar> bar(new qelui::controls::UI_ProgressBar());
  dialog->AddChild(text);
  dialog->AddChild(bar);
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      // Each writer repeats a letter of its own, a to d, a hundred times, so a value mixed from
      // two writes would show as unequal letters.
      const qelcore::UString mine(100, static_cast<char16_t>(u'a' + w));
      // The loop includes 1000, so each writer ends on 1000 of 1000. Whichever writer comes last,
      // the bar finishes at 100 percent.
      for (int i = 0; i <= 1000; ++i) {
        text->SetValue(mine);
        bar->SetProgress(static_cast<float>(i), 1000);
      }
    });
  }
  for (int i = 0; i < 1000; ++i) {
    const qelcore::UString seen = text->GetValue();
    // The text may still be empty if no writer has got to it yet. Likewise a total of 1 below
    // belongs to a bar that has not been updated.
    if (!seen.empty()) ASSERT_EQ(seen, qelcore::UString(100, seen[0]));
    const auto progress = bar->GetProgress();
    ASSERT_TRUE(progress.total == 1 || progress.total == 1000);
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(bar->GetPercentage(), 100);
}

// 2 of 3 is 66.67 percent and reads 66, a total of 0 gives 0 instead of a division, and -1 of 10
// and 11 of 10 stop at 0 and 100. The float 0.29f lies just under 0.29, yet it must read 29 and
// not 28.
TEST(ProgressBarTest, PercentageIsClampedAndRoundedDown) {
  const struct {
    float amount;
    float total;
    int percentage;
  } cases[] = {{0, 1, 0}, {1, 1, 100}, {99, 100, 99}, {2, 3, 66},
               {5, 0, 0}, {-1, 10, 0}, {11, 10, 100}, {0.29f, 1, 29}};
  qelui::controls::UI_ProgressBar bar;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testing::Message() << testCase.amount << " of " << testCase.total);
    bar.SetProgress(testCase.amount, testCase.total);
    EXPECT_EQ(bar.GetPercentage(), testCase.percentage);
  }
}

// The default theme is the process's: each test puts back the one it found.
class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override { found_ = qelui::ui::GetDefaultThemeName(); }
  void TearDown() override { qelui::ui::SetDefaultThemeName(found_); }

 private:
  qelcore::UString found_;
};

TEST_F(ThemeTest, BuiltInThemeIsTheDefaultAndDefinesTheToolkitsColours) {
  EXPECT_EQ(qelui::ui::GetDefaultThemeName(), qelui::ui::kBuiltInThemeName);
  const auto theme = qelui::ui::Theme::GetTheme(qelui::ui::GetDefaultThemeName(), false);
  ASSERT_TRUE(theme);
  for (qelui::ui::ColorID id : {qelui::ui::kColorWindowText, qelui::ui::kColorWindowBackground,
                                qelui::ui::kColorProgressTrack, qelui::ui::kColorProgressFill,
                                qelui::ui::kColorButtonText, qelui::ui::kColorButtonFace, qelui::ui::kColorDivider}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(theme->GetColor(id).alpha, 1);
  }
  // An id the theme does not define yields a default-constructed colour, not an error.
  EXPECT_EQ(theme->GetColor(12345), qelui::scribe::ColorRGBA{});
}

TEST_F(ThemeTest, MissingThemesAreMadeOnlyWhenAskedAndCannotBecomeTheDefault) {
  EXPECT_FALSE(qelui::ui::Theme::GetTheme(u"Night", false));
  EXPECT_THROW(qelui::ui::SetDefaultThemeName(u"Night"), qelcore::Error);
  // Has to follow the two checks above, since from here on the name can be found. The new theme
  // answers with the built-in theme's divider colour although none was set on it.
  const auto made = qelui::ui::Theme::GetTheme(u"Night", true);
  ASSERT_TRUE(made);
  EXPECT_EQ(qelui::ui::Theme::GetTheme(u"Night", false), made);
  EXPECT_EQ(made->GetColor(qelui::ui::kColorDivider),
            qelui::ui::Theme::GetTheme(qelui::ui::kBuiltInThemeName, false)->GetColor(qelui::ui::kColorDivider));
  qelui::ui::SetDefaultThemeName(u"Night");
  EXPECT_EQ(qelui::ui::GetDefaultThemeName(), u"Night");
}

// A host's presenter that says when it goes, and a static destructor that
// asks for it while the process ends.
bool installedPresenterDestroyed = false;
struct HostPresenter : qelui::ui::HeadlessPresenter {
  ~HostPresenter() override { installedPresenterDestroyed = true; }
};
struct AsksForThePresenterAtExit {
  ~AsksForThePresenterAtExit() {
    // The cast tells the installed presenter from any other kind. The flag is a plain bool with no
    // destructor, so it can still be read this late in the process.
    const bool kept = dynamic_cast<HostPresenter*>(qelui::ui::GetDefaultPresenter().get()) != nullptr;
    if (kept && !installedPresenterDestroyed) std::fputs("presenter kept at exit\n", stderr);
  }
};

TEST(DefaultPresenterDeathTest, AStaticDestructorStillGetsTheInstalledPresenter) {
  // The statement runs in a child process, so neither the exit nor the installed presenter touches
  // the other tests. The parent sees the outcome through the exit code and the line on standard
  // error.
  EXPECT_EXIT(
      {
        // Made before the presenter's slot is first used, so destroyed after
        // anything the slot would destroy at exit.
        static AsksForThePresenterAtExit asker;
        qelui::ui::SetDefaultPresenter(std::make_shared<HostPresenter>());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "presenter kept at exit");
}

// Adds one to the caller's counter when it is destroyed. The counter is held by reference and must
// outlive the object.
class Counted : public qelcore::utility::RefCountedObject {
 public:
  explicit Counted(std::atomic<int>& deletions) : deletions_(deletions) {}
  ~Counted() override { ++deletions_; }

 private:
  std::atomic<int>& deletions_;
};

TEST(RefCountedObjectTest, LastReleaseFromAnyThreadDeletesOnce) {
  std::atomic<int> deletions{0};
  {
    boost::intrusive_ptr<Counted> object(new Counted(deletions));
    EXPECT_EQ(object->RefCount(), 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // Each thread holds a reference of its own through the captured copy, so the object cannot
      // go away under it. The 40,000 acquire and release pairs must cancel out: a lost update
      // would leave the count off 1 or delete the object early.
      threads.emplace_back([copy = object] {
        for (int i = 0; i < 10000; ++i) boost::intrusive_ptr<Counted> another(copy);
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(object->RefCount(), 1);
    EXPECT_EQ(deletions.load(), 0);
  }
  EXPECT_EQ(deletions.load(), 1);
}

}  // namespace
