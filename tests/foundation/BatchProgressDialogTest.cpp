#include <ozr/foundation/OZRBatchProgressDialog.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <boost/pointer_cast.hpp>

#include <FileBytes.h>
#include <ScopedTranslations.h>
#include <TRN/Exception.h>
#include <Watchdog.h>
#include <ozr/foundation/OZRSharedUIUtils.h>
#include <qelcore/config/LocalizedError.h>
#include <qelcore/config/Localizer.h>
#include <qelcore/proplist/PropListXML.h>
#include <qelcore/threads/Gate.h>
#include <qelcore/threads/MainThread.h>
#include <qelui/controls/UI_TextButton.h>
#include <qelui/ui/HeadlessPresenter.h>
#include <qelui/ui/UI_SubView.h>
#include <qelui/utility/ModuleResources.h>
#include <qelworkspace/workspace/TopLevelWindow.h>

#include "ScriptedOperation.h"

namespace {

using namespace std::chrono_literals;
using OZR::foundation::OZRBatchProgressDialog;
using ozr::testing::ScriptedOperation;
using qelcore::threads::Gate;
using qelui::controls::UI_ProgressBar;
using qelui::controls::UI_StaticText;
using qelui::controls::UI_TextButton;

constexpr int kWaitMs = 10000;
constexpr auto kRunLimit = 30s;
constexpr char kInvalidTypeConversion[] = "$$$/qelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.";

// A refusal of BeginSubOperationSync, with the references on the operation
// counted in the caller's expression, where the by-value argument itself may
// still live: the call drops its reference before it returns.
struct Refusal {
  bool result;
  std::uint32_t referencesAtReturn;
};

Refusal RefuseSubOperation(OZRBatchProgressDialog& dialog, const TRN::InterfaceRef<TRN::IBatchOperation>& operation,
                           const ScriptedOperation& counted) {
  const auto observe = [&counted](bool result) { return Refusal{result, counted.RefCount()}; };
  return observe(dialog.BeginSubOperationSync(operation));
}

template <class Node>
boost::intrusive_ptr<Node> NodeOf(OZRBatchProgressDialog& dialog, const char* id) {
  return boost::dynamic_pointer_cast<Node>(dialog.GetNodeForID(id));
}

qelui::utility::ModuleHandle FoundationModule() {
  return qelui::utility::GetModuleHandleForAddress(
      reinterpret_cast<const void*>(&OZR::foundation::AppUtils::SharedUIUtils::GetOZRDividerColor));
}

class BatchProgressDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { loop_ = qelcore::threads::RegisterCurrentThreadAsMainThread(); }

  boost::intrusive_ptr<OZRBatchProgressDialog> MakeDialog(TRN::InterfaceRef<TRN::IBatchOperation> operation,
                                                          const char16_t* description = u"Preparing") {
    dialog_ = new OZRBatchProgressDialog(nullptr, u"Encoding", description, std::move(operation));
    return dialog_;
  }

  // Runs the batch; a run that never ends fails the test.
  bool RunBatch() {
    ozr::testing::Watchdog watchdog(kRunLimit, "BeginBatchOperation");
    return dialog_->BeginBatchOperation();
  }

  // Clicks the dialog's Cancel button as the user does: on the UI thread, by
  // way of its loop. Safe from any thread.
  void PostCancelClick() {
    OZRBatchProgressDialog* dialog = dialog_.get();
    loop_->Post([dialog] { dialog->GetCancelButton()->Click(); });
  }

  // Runs `task` on the UI thread from a worker and waits for it; false when it
  // did not run in time.
  bool RunOnUIThread(std::function<void()> task) {
    auto ran = std::make_shared<Gate>(false);
    loop_->Post([task, ran] {
      task();
      ran->Open();
    });
    return ran->PassThrough(kWaitMs);
  }

  // A sub-operation offered from a worker thread is refused: false, the
  // caller's reference dropped before the call returns, never started.
  void ExpectRefusedOnAWorker(const std::string& station) {
    ScriptedOperation* counted = nullptr;
    const auto operation = ScriptedOperation::Make(station, nullptr, &counted);
    std::thread([&] {
      const Refusal refusal = RefuseSubOperation(*dialog_, operation, *counted);
      EXPECT_FALSE(refusal.result);
      EXPECT_EQ(refusal.referencesAtReturn, 1u);
    }).join();
    EXPECT_EQ(counted->Starts(), 0);
  }

  // What the batch and its two workers returned in a replacement run; -1 for
  // a worker that has not returned.
  struct Replacement {
    bool batch = false;
    int first = -1;
    int second = -1;
  };

  // Runs the batch while a second worker's sub-operation replaces a first
  // worker's once that one has started; `first` and `second` are set to the
  // two, which live as long as the test. The second one's Start runs `secondStart`. Once the first worker is
  // back and the second one's Start has run, `onceReplaced` runs on the thread
  // that started both workers; once the second worker is back too, `done` runs
  // there with the batch.
  Replacement RunWithReplacement(ScriptedOperation*& first, ScriptedOperation*& second,
                                 const ScriptedOperation::Script& secondStart,
                                 const std::function<void()>& onceReplaced,
                                 const std::function<void(ScriptedOperation& batch)>& done) {
    Gate firstStarted(false);
    Gate secondStarted(false);
    replacedSubOperation_ = ScriptedOperation::Make(
        "replaced-sub", [&](ScriptedOperation&) { firstStarted.Open(); }, &first);
    replacingSubOperation_ = ScriptedOperation::Make(
        "replacing-sub",
        [&](ScriptedOperation& self) {
          if (secondStart) secondStart(self);
          secondStarted.Open();
        },
        &second);
    std::atomic<int> firstResult{-1};
    std::atomic<int> secondResult{-1};
    std::thread orchestrator;
    MakeDialog(ScriptedOperation::Make("replacement-batch", [&](ScriptedOperation& batch) {
      orchestrator = std::thread([&] {
        std::thread firstWorker([&] { firstResult = dialog_->BeginSubOperationSync(replacedSubOperation_) ? 1 : 0; });
        EXPECT_TRUE(firstStarted.PassThrough(kWaitMs));
        std::thread secondWorker(
            [&] { secondResult = dialog_->BeginSubOperationSync(replacingSubOperation_) ? 1 : 0; });
        firstWorker.join();  // released when the second attaches
        EXPECT_TRUE(secondStarted.PassThrough(kWaitMs));
        onceReplaced();
        secondWorker.join();
        done(batch);
      });
    }));
    Replacement run;
    run.batch = RunBatch();
    orchestrator.join();
    run.first = firstResult.load();
    run.second = secondResult.load();
    return run;
  }

  qelui::ui::OS_Window* FrontWindow() const {
    auto headless = std::dynamic_pointer_cast<qelui::ui::HeadlessPresenter>(qelui::ui::GetDefaultPresenter());
    return headless ? headless->FrontWindow() : nullptr;
  }

  boost::shared_ptr<qelcore::threads::AsyncEventLoopAdaptor> loop_;
  boost::intrusive_ptr<OZRBatchProgressDialog> dialog_;
  // The two sub-operations of RunWithReplacement, kept for the test's life.
  TRN::InterfaceRef<TRN::IBatchOperation> replacedSubOperation_;
  TRN::InterfaceRef<TRN::IBatchOperation> replacingSubOperation_;
};

TEST_F(BatchProgressDialogTest, LayoutComesFromTheLibrarysOwnResource) {
  MakeDialog(ScriptedOperation::Make("layout", nullptr), u"Reading clip.mov");

  const auto view = NodeOf<qelui::ui::UI_SubView>(*dialog_, "UI_SubView");
  const auto text = NodeOf<UI_StaticText>(*dialog_, "UI_ProgressText");
  const auto bar = NodeOf<UI_ProgressBar>(*dialog_, "UI_ProgressBar");
  const auto button = NodeOf<UI_TextButton>(*dialog_, "UI_CancelButton");
  ASSERT_TRUE(view && text && bar && button);

  const struct {
    qelui::ui::UI_Node* node;
    qelui::ui::Rect bounds;
  } nodes[] = {{view.get(), {0, 0, 494, 117}},
               {text.get(), {14, 16, 467, 22}},
               {bar.get(), {14, 53, 465, 19}},
               {button.get(), {206, 84, 80, 19}}};
  for (const auto& expected : nodes) {
    SCOPED_TRACE(expected.node->GetID());
    EXPECT_EQ(expected.node->GetBounds(), expected.bounds);
    EXPECT_TRUE(expected.node->IsVisible());
    EXPECT_TRUE(expected.node->IsEnabled());
    EXPECT_FALSE(expected.node->IsFocusable());
    EXPECT_TRUE(expected.node->GetToolTip().empty());
  }
  EXPECT_EQ(view->GetChildren().size(), 3u);
  EXPECT_FALSE(view->GetAutoLayout());
  EXPECT_TRUE(view->GetLayoutChildren());
  EXPECT_EQ(dialog_->GetBounds(), (qelui::ui::Rect{0, 0, 494, 117}));

  EXPECT_EQ(text->GetValue(), u"Reading clip.mov");
  EXPECT_EQ(text->GetFontSize(), 11);
  EXPECT_FALSE(text->IsMultiLine());
  EXPECT_EQ(text->GetAlignment(), qelui::controls::TextAlignment::kLeft);
  EXPECT_EQ(text->GetTruncation(), qelui::scribe::TextTruncation::kEnd);

  EXPECT_EQ(bar->GetProgress().amount, 0);
  EXPECT_EQ(bar->GetProgress().total, 1);

  EXPECT_EQ(button->GetText(), u"Cancel");
  EXPECT_EQ(button->GetLook().textAlignment, qelui::controls::TextAlignment::kCenter);
  EXPECT_EQ(button->GetLook().textIndent, 2);
  EXPECT_EQ(button->GetLook().strokeSize1, 1);
  EXPECT_EQ(button->GetLook().strokeSize2, 2);
  EXPECT_EQ(button->GetLook().cornerRadius, 0);
  EXPECT_TRUE(button->IsSpringLoaded());
  EXPECT_TRUE(button->GetChangeFocusOnClick());
  EXPECT_EQ(dialog_->GetCancelButton(), button);
  EXPECT_EQ(dialog_->GetTitle(), u"Encoding");
}

TEST_F(BatchProgressDialogTest, CompiledInResourceIsTheArchiveFileAndIsFoundInAnyLetterCase) {
  const auto upper = qelui::utility::FindModuleResource(FoundationModule(), "XML", "OZRBATCHPROGRESSDIALOG");
  const auto mixed = qelui::utility::FindModuleResource(FoundationModule(), "xml", "OZRBatchProgressDialog");
  ASSERT_TRUE(upper && mixed);
  EXPECT_EQ(*upper, *mixed);
  EXPECT_EQ(*upper, ozr::testing::ReadFileBytes(OZR_SOURCE_DIR "/resources/OZRBatchProgressDialog.xml"));
  EXPECT_FALSE(qelui::utility::FindModuleResource(FoundationModule(), "XML", "OZRBatchProgress"));
}

TEST_F(BatchProgressDialogTest, CancelButtonShowsTheTranslation) {
  const ozr::testing::ScopedTranslations translations;
  qelcore::config::Localizer::Get().AddTranslation("$$$/OZR/Frontend/GenericProgressDialog/Cancel", u"Abbrechen");
  MakeDialog(ScriptedOperation::Make("translated", nullptr));
  EXPECT_EQ(NodeOf<UI_TextButton>(*dialog_, "UI_CancelButton")->GetText(), u"Abbrechen");
}

TEST_F(BatchProgressDialogTest, DialogDrawsWithItsParentsSupplierAndPresenter) {
  auto presenter = std::make_shared<qelui::ui::HeadlessPresenter>();
  boost::intrusive_ptr<qelworkspace::workspace::TopLevelWindow> parent(
      new qelworkspace::workspace::TopLevelWindow(u"Main", presenter));
  boost::intrusive_ptr<OZRBatchProgressDialog> dialog(
      new OZRBatchProgressDialog(parent.get(), u"Encoding", u"", ScriptedOperation::Make("parented", nullptr)));
  EXPECT_EQ(dialog->UI_GetDrawSupplier(), parent->UI_GetDrawSupplier());
  EXPECT_EQ(dialog->GetPresenter(), presenter);
  EXPECT_EQ(dialog->GetParentWindow(), parent.get());
}

// Layouts that lack a node the dialog needs, or hold it as another kind.
TEST_F(BatchProgressDialogTest, MissingOrWrongKindNodeFailsWithInvalidTypeConversion) {
  const auto original = qelui::utility::FindModuleResource(FoundationModule(), "XML", "OZRBATCHPROGRESSDIALOG");
  ASSERT_TRUE(original);
  const struct {
    const char* name;
    std::function<void(qelcore::proplist::PropList& children)> change;
  } cases[] = {
      {"no UI_ProgressBar", [](auto& children) { children.Remove("1"); }},
      {"no UI_CancelButton", [](auto& children) { children.Remove("2"); }},
      {"UI_ProgressText is a bar",
       [](auto& children) { children.FindPropList("0")->SetUTF8String("class", "qelui::controls::UI_ProgressBar"); }},
      {"UI_ProgressBar is a text",
       [](auto& children) { children.FindPropList("1")->SetUTF8String("class", "qelui::controls::UI_StaticText"); }},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    qelcore::proplist::PropList archive;
    qelcore::proplist::utils::LoadPropListFromBuffer(*original, archive);
    testCase.change(*archive.FindPropList("root")->FindPropList("children"));
    const std::string bytes = qelcore::proplist::utils::WritePropList(archive);
    const qelui::utility::ScopedModuleResource replacement(FoundationModule(), "XML", "OZRBATCHPROGRESSDIALOG", bytes);
    try {
      MakeDialog(ScriptedOperation::Make("broken", nullptr));
      ADD_FAILURE() << "construction succeeded";
    } catch (const qelcore::config::LocalizedError& error) {
      EXPECT_EQ(error.Key(), kInvalidTypeConversion);
      EXPECT_STREQ(error.what(), "Invalid type conversion.");
    }
  }
  // With the replacement gone the library's own layout is back.
  EXPECT_NO_THROW(MakeDialog(ScriptedOperation::Make("whole", nullptr)));
}

TEST_F(BatchProgressDialogTest, CompletionWithoutSubOperationClosesAndReturnsTrue) {
  std::thread worker;
  ScriptedOperation* batch = nullptr;
  MakeDialog(ScriptedOperation::Make(
      "complete",
      [&](ScriptedOperation& self) {
        worker = std::thread([&self] {
          self.Describe(u"Encoding clip.mov");
          self.Progress(0.5f);
          self.Complete();
        });
      },
      &batch));
  EXPECT_TRUE(RunBatch());
  worker.join();
  EXPECT_EQ(batch->Starts(), 1);
  EXPECT_EQ(batch->Cancels(), 0);
  EXPECT_EQ(NodeOf<UI_StaticText>(*dialog_, "UI_ProgressText")->GetValue(), u"Encoding clip.mov");
  EXPECT_EQ(NodeOf<UI_ProgressBar>(*dialog_, "UI_ProgressBar")->GetProgress().amount, 50);
  EXPECT_EQ(FrontWindow(), nullptr);
}

TEST_F(BatchProgressDialogTest, CompletionInsideStartOnTheUIThreadDoesNotBlock) {
  MakeDialog(ScriptedOperation::Make("sync-batch", [](ScriptedOperation& self) { self.Complete(); }));
  EXPECT_TRUE(RunBatch());
}

// Start hands the first message to a thread of its own and waits until the
// dialog has shown it. The dialog's mutex is not held across Start, so the
// delivery on that thread gets through while Start waits.
TEST_F(BatchProgressDialogTest, StartThatWaitsForItsFirstMessageToBeShownGoesOn) {
  std::thread sender;
  Gate shown(false);
  bool shownWhileStartWaited = false;
  MakeDialog(ScriptedOperation::Make("waiting-start", [&](ScriptedOperation& self) {
    sender = std::thread([&self, &shown] {
      self.Describe(u"Opening clip.mov");
      shown.Open();
      self.Complete();
    });
    shownWhileStartWaited = shown.PassThrough(kWaitMs);
  }));
  EXPECT_TRUE(RunBatch());
  sender.join();
  EXPECT_TRUE(shownWhileStartWaited);
  EXPECT_EQ(NodeOf<UI_StaticText>(*dialog_, "UI_ProgressText")->GetValue(), u"Opening clip.mov");
}

// The same for a sub-operation, whose Start runs on a worker: the dialog's
// mutex is not held across it either, so the description sent from another
// thread is shown while Start waits, and the completion that follows releases
// the worker with true.
TEST_F(BatchProgressDialogTest, SubOperationStartThatWaitsForItsFirstMessageToBeShownGoesOn) {
  std::thread worker;
  std::thread sender;
  Gate shown(false);
  bool shownWhileStartWaited = false;
  std::atomic<int> result{-1};
  auto subOperation = ScriptedOperation::Make("waiting-sub-start", [&](ScriptedOperation& self) {
    sender = std::thread([&self, &shown] {
      self.Describe(u"Opening clip.mov");
      shown.Open();
      self.Complete();
    });
    shownWhileStartWaited = shown.PassThrough(kWaitMs);
  });
  MakeDialog(ScriptedOperation::Make("waiting-sub-batch", [&](ScriptedOperation& batch) {
    worker = std::thread([&] {
      result = dialog_->BeginSubOperationSync(subOperation) ? 1 : 0;
      sender.join();
      batch.Complete();
    });
  }));
  EXPECT_TRUE(RunBatch());
  worker.join();
  EXPECT_TRUE(shownWhileStartWaited);
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(NodeOf<UI_StaticText>(*dialog_, "UI_ProgressText")->GetValue(), u"Opening clip.mov");
}

// Cancelled is final: a cancelled dialog's BeginBatchOperation returns false
// at once, without starting the operation again or running the modal loop.
TEST_F(BatchProgressDialogTest, CancelledDialogStartsNothing) {
  const struct {
    const char* name;
    bool cancelInsideAnEarlierRun;
  } cases[] = {{"cancelled before the run", false}, {"cancelled in an earlier run", true}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ScriptedOperation* batch = nullptr;
    MakeDialog(ScriptedOperation::Make(
        testCase.name, [this](ScriptedOperation&) { PostCancelClick(); }, &batch));
    if (testCase.cancelInsideAnEarlierRun) {
      EXPECT_FALSE(RunBatch());
    } else {
      dialog_->DefaultCloseCancel();
    }
    const int startsBefore = batch->Starts();
    EXPECT_FALSE(RunBatch());
    EXPECT_EQ(batch->Starts(), startsBefore);
    EXPECT_EQ(batch->Cancels(), 1);
    EXPECT_FALSE(dialog_->IsRunningModal());
  }
}

// A presenter that cannot show the dialog's window.
class FailingPresenter : public qelui::ui::HeadlessPresenter {
 public:
  void Show(qelui::ui::OS_Window&) override { throw std::runtime_error("no display"); }
};

// A modal run that fails once the batch has started (here the presenter's
// Show) cancels the batch before the error reaches the caller, so the
// operation is not left running with no dialog to cancel it; a batch that has
// already completed is left as it is.
TEST_F(BatchProgressDialogTest, AModalRunThatFailsAfterStartCancelsTheBatch) {
  const struct {
    const char* name;
    bool completesInsideStart;
    int cancels;
  } cases[] = {{"running batch", false, 1}, {"batch completed inside Start", true, 0}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto presenter = std::make_shared<FailingPresenter>();
    boost::intrusive_ptr<qelworkspace::workspace::TopLevelWindow> parent(
        new qelworkspace::workspace::TopLevelWindow(u"Main", presenter));
    ScriptedOperation* batch = nullptr;
    const bool complete = testCase.completesInsideStart;
    dialog_ = new OZRBatchProgressDialog(parent.get(), u"Encoding", u"",
                                         ScriptedOperation::Make(
                                             testCase.name,
                                             [complete](ScriptedOperation& operation) {
                                               if (complete) operation.Complete();
                                             },
                                             &batch));
    EXPECT_THROW(RunBatch(), std::runtime_error);
    EXPECT_EQ(batch->Starts(), 1);
    EXPECT_EQ(batch->Cancels(), testCase.cancels);
    EXPECT_FALSE(dialog_->IsRunningModal());
  }
}

// A Start that throws leaves the call with its exception, and the dialog is
// no longer on the batch's station: a retry registers once, not twice.
TEST_F(BatchProgressDialogTest, AStartThatThrowsLeavesTheStation) {
  ScriptedOperation* batch = nullptr;
  MakeDialog(ScriptedOperation::Make(
      "start throws", [](ScriptedOperation&) { throw std::runtime_error("no encoder"); }, &batch));
  EXPECT_THROW(RunBatch(), std::runtime_error);
  EXPECT_EQ(batch->Starts(), 1);
  EXPECT_FALSE(dialog_->IsRunningModal());
  batch->Progress(0.5f);
  EXPECT_EQ(NodeOf<UI_ProgressBar>(*dialog_, "UI_ProgressBar")->GetProgress().amount, 0);
}

// A sub-operation whose Start throws is not left attached: the batch's own
// completion afterwards ends the batch instead of being taken as the
// sub-operation's.
TEST_F(BatchProgressDialogTest, ASubOperationStartThatThrowsLeavesTheBatchToComplete) {
  std::thread worker;
  bool subOperationThrew = false;
  MakeDialog(ScriptedOperation::Make("batch of a throwing sub-operation", [&](ScriptedOperation& self) {
    worker = std::thread([&] {
      const auto subOperation = ScriptedOperation::Make(
          "sub-operation start throws", [](ScriptedOperation&) { throw std::runtime_error("no encoder"); });
      try {
        dialog_->BeginSubOperationSync(subOperation);
      } catch (const std::runtime_error&) {
        subOperationThrew = true;
      }
      self.Complete();
    });
  }));
  EXPECT_TRUE(RunBatch());
  worker.join();
  EXPECT_TRUE(subOperationThrew);
}

// The modal run needs the main thread and its loop; without them the call is
// refused before it registers or starts anything.
TEST_F(BatchProgressDialogTest, BatchOffTheMainThreadOrWithoutItsLoopIsRefusedBeforeStart) {
  const struct {
    const char* name;
    bool fromAWorker;
  } cases[] = {{"off the main thread", true}, {"main thread without its loop", false}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ScriptedOperation* batch = nullptr;
    MakeDialog(ScriptedOperation::Make(testCase.name, nullptr, &batch));
    std::optional<bool> result;  // empty: the call threw
    const auto attempt = [&] {
      try {
        result = dialog_->BeginBatchOperation();
      } catch (const std::exception& error) {
        ADD_FAILURE() << "threw: " << error.what();
      }
    };
    if (testCase.fromAWorker) {
      std::thread(attempt).join();
    } else {
      loop_.reset();  // the fixture holds the only reference to the loop
      attempt();
      loop_ = qelcore::threads::RegisterCurrentThreadAsMainThread();
    }
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(batch->Starts(), 0);
    batch->Progress(0.5f);  // the dialog is not on the station
    EXPECT_EQ(NodeOf<UI_ProgressBar>(*dialog_, "UI_ProgressBar")->GetProgress().amount, 0);
  }
}

TEST_F(BatchProgressDialogTest, WithoutOperationReturnsFalseWithoutRunning) {
  MakeDialog(TRN::InterfaceRef<TRN::IBatchOperation>());
  EXPECT_FALSE(RunBatch());
  ExpectRefusedOnAWorker("orphan");
}

TEST_F(BatchProgressDialogTest, CancelWithoutOperationThrowsWithTheMutexReleased) {
  MakeDialog(TRN::InterfaceRef<TRN::IBatchOperation>());
  try {
    dialog_->DefaultCloseCancel();
    ADD_FAILURE() << "no exception";
  } catch (const TRN::NullInterfaceException& error) {
    EXPECT_STREQ(error.what(), "A NULL interface pointer has been dereferenced.");
  }
  // A worker takes the same mutex; it would wait for ever if the cancel path
  // had kept it.
  ScriptedOperation* sub = nullptr;
  auto subOperation = ScriptedOperation::Make("after-throw", nullptr, &sub);
  auto result = std::async(std::launch::async, [&] { return dialog_->BeginSubOperationSync(subOperation); });
  ASSERT_EQ(result.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
  EXPECT_FALSE(result.get());
  EXPECT_EQ(sub->Starts(), 0);
}

TEST_F(BatchProgressDialogTest, CancelWhileAWorkerWaitsCancelsEachOnceAndReleasesTheWorker) {
  std::thread worker;
  std::atomic<int> workerResult{-1};
  ScriptedOperation* batch = nullptr;
  ScriptedOperation* sub = nullptr;
  // The sub-operation's start is the moment the user clicks Cancel.
  auto subOperation = ScriptedOperation::Make(
      "cancel-sub", [this](ScriptedOperation&) { PostCancelClick(); }, &sub);
  MakeDialog(ScriptedOperation::Make(
      "cancel-batch",
      [&](ScriptedOperation&) {
        worker = std::thread([&] { workerResult = dialog_->BeginSubOperationSync(subOperation) ? 1 : 0; });
      },
      &batch));
  EXPECT_FALSE(RunBatch());
  {
    ozr::testing::Watchdog watchdog(kRunLimit, "worker join");
    worker.join();
  }
  EXPECT_EQ(workerResult.load(), 0);
  EXPECT_EQ(sub->Starts(), 1);
  EXPECT_EQ(sub->Cancels(), 1);
  EXPECT_EQ(batch->Cancels(), 1);
  EXPECT_EQ(FrontWindow(), nullptr);
  // Cancelled is final: a later sub-operation is refused without being started.
  ExpectRefusedOnAWorker("cancel-late");
}

// The last reference dropped while a worker waits: destruction releases the
// worker with false, and the worker's last look at the dialog happens before
// the dialog goes (AddressSanitizer reports the read otherwise).
TEST_F(BatchProgressDialogTest, DestructionReleasesAWaitingWorkerWithFalse) {
  Gate subStarted(false);
  std::atomic<int> workerResult{-1};
  auto subOperation = ScriptedOperation::Make("torn-down-sub", [&](ScriptedOperation&) { subStarted.Open(); });
  MakeDialog(ScriptedOperation::Make("torn-down-batch", nullptr));
  OZRBatchProgressDialog* dialog = dialog_.get();
  std::thread worker([&] { workerResult = dialog->BeginSubOperationSync(subOperation) ? 1 : 0; });
  ASSERT_TRUE(subStarted.PassThrough(kWaitMs));
  {
    ozr::testing::Watchdog watchdog(kRunLimit, "destruction with a waiting worker");
    dialog_.reset();
    worker.join();
  }
  EXPECT_EQ(workerResult.load(), 0);
}

TEST_F(BatchProgressDialogTest, SecondWorkerReleasesTheFirstWithFalse) {
  ScriptedOperation* first = nullptr;
  ScriptedOperation* second = nullptr;
  const Replacement run = RunWithReplacement(
      first, second, nullptr, [&] { second->Complete(); }, [](ScriptedOperation& batch) { batch.Complete(); });
  EXPECT_TRUE(run.batch);
  EXPECT_EQ(run.first, 0);
  EXPECT_EQ(run.second, 1);
  EXPECT_EQ(first->Cancels(), 0);
  EXPECT_EQ(second->Cancels(), 0);
}

// The replacing sub-operation completes inside its Start; the replaced
// worker, released when the second attached, may read its result only after
// that completion. It must still learn that its own sub-operation never
// completed.
TEST_F(BatchProgressDialogTest, ReplacedWorkerGetsFalseAfterTheReplacementCompleted) {
  ScriptedOperation* first = nullptr;
  ScriptedOperation* second = nullptr;
  const Replacement run = RunWithReplacement(
      first, second, [](ScriptedOperation& self) { self.Complete(); }, [] {},
      [](ScriptedOperation& batch) { batch.Complete(); });
  EXPECT_TRUE(run.batch);
  EXPECT_EQ(run.first, 0);
  EXPECT_EQ(run.second, 1);
}

// Replacing a sub-operation takes the dialog off the replaced one's station:
// that one's late completion is not taken as the replacement's, which stays
// attached (the cancel still reaches it) and whose waiter gets false.
TEST_F(BatchProgressDialogTest, LateCompletionOfAReplacedSubOperationDoesNotReleaseTheReplacement) {
  ScriptedOperation* first = nullptr;
  ScriptedOperation* second = nullptr;
  const Replacement run = RunWithReplacement(
      first, second, nullptr,
      [&] {
        // Delivered, if at all, on this thread before the broadcast returns.
        first->Complete();
        PostCancelClick();
      },
      [](ScriptedOperation&) {});
  EXPECT_FALSE(run.batch);
  EXPECT_EQ(run.first, 0);
  EXPECT_EQ(run.second, 0);
  EXPECT_EQ(first->Cancels(), 0);
  EXPECT_EQ(second->Cancels(), 1);
}

// The sub-operation completes inside its Start, on its own station or on the
// batch's. On the batch's, detaching it takes back only its own registration
// there, so the batch's completion that follows still reaches the dialog.
TEST_F(BatchProgressDialogTest, SubOperationCompletingInsideStartReturnsTrue) {
  const struct {
    const char* subStation;
    const char* batchStation;
  } cases[] = {{"sync-sub", "sync-sub-batch"}, {"shared-station", "shared-station"}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.subStation);
    std::atomic<int> result{-1};
    ScriptedOperation* sub = nullptr;
    auto subOperation = ScriptedOperation::Make(
        testCase.subStation,
        [](ScriptedOperation& self) {
          self.Progress(0.75f);
          self.Complete();
        },
        &sub);
    std::thread worker;
    MakeDialog(ScriptedOperation::Make(testCase.batchStation, [&](ScriptedOperation& batch) {
      worker = std::thread([&] {
        result = dialog_->BeginSubOperationSync(subOperation) ? 1 : 0;
        batch.Complete();
      });
    }));
    EXPECT_TRUE(RunBatch());
    worker.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(sub->Starts(), 1);
    EXPECT_EQ(NodeOf<UI_ProgressBar>(*dialog_, "UI_ProgressBar")->GetProgress().amount, 75);
  }
}

TEST_F(BatchProgressDialogTest, ProgressIsHundredthsTruncatedInSinglePrecision) {
  const struct {
    float fraction;
    bool secondary;
    float amount;
  } cases[] = {{0.505f, false, 50}, {0.999f, false, 99}, {1.0f, false, 100}, {0.0f, false, 0},
               {0.25f, true, 25},   {0.999f, true, 99},  {0.07f, false, 7},  {0.3f, true, 30}};
  std::vector<UI_ProgressBar::Progress> shown;
  std::thread worker;
  MakeDialog(ScriptedOperation::Make("progress", [&](ScriptedOperation& self) {
    worker = std::thread([&] {
      // Delivery runs on this thread, so the bar holds the value once the
      // broadcast returns.
      const auto bar = NodeOf<UI_ProgressBar>(*dialog_, "UI_ProgressBar");
      for (const auto& testCase : cases) {
        if (testCase.secondary) {
          self.SecondaryProgress(testCase.fraction);
        } else {
          self.Progress(testCase.fraction);
        }
        shown.push_back(bar->GetProgress());
      }
      self.Complete();
    });
  }));
  EXPECT_TRUE(RunBatch());
  worker.join();
  ASSERT_EQ(shown.size(), std::size(cases));
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(testing::Message() << cases[i].fraction << (cases[i].secondary ? " secondary" : ""));
    EXPECT_EQ(shown[i].amount, cases[i].amount);
    EXPECT_EQ(shown[i].total, 100);
  }
}

TEST_F(BatchProgressDialogTest, MainThreadIsRefused) {
  std::optional<Refusal> refusal;
  ScriptedOperation* sub = nullptr;
  auto subOperation = ScriptedOperation::Make("main-sub", nullptr, &sub);
  MakeDialog(ScriptedOperation::Make("main-batch", [&](ScriptedOperation& self) {
    refusal = RefuseSubOperation(*dialog_, subOperation, *sub);  // Start runs on the UI thread
    self.Complete();
  }));
  EXPECT_TRUE(RunBatch());
  ASSERT_TRUE(refusal);
  EXPECT_FALSE(refusal->result);
  EXPECT_EQ(refusal->referencesAtReturn, 1u);
  EXPECT_EQ(sub->Starts(), 0);
}

TEST_F(BatchProgressDialogTest, CompletionWhileSubOperationIsAttachedKeepsTheDialogOpen) {
  Gate subStarted(false);
  std::atomic<int> result{-1};
  std::atomic<bool> stillModal{false};
  auto subOperation = ScriptedOperation::Make("open-sub", [&](ScriptedOperation&) { subStarted.Open(); });
  std::thread orchestrator;
  MakeDialog(ScriptedOperation::Make("open-batch", [&](ScriptedOperation& batch) {
    orchestrator = std::thread([&] {
      std::thread worker([&] { result = dialog_->BeginSubOperationSync(subOperation) ? 1 : 0; });
      EXPECT_TRUE(subStarted.PassThrough(kWaitMs));
      batch.Complete();  // taken as the sub-operation's completion
      worker.join();
      // The modal loop is still running: a task posted now runs inside it.
      EXPECT_TRUE(RunOnUIThread([&] { stillModal = dialog_->IsRunningModal(); }));
      batch.Complete();  // now the batch's own
    });
  }));
  EXPECT_TRUE(RunBatch());
  orchestrator.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_TRUE(stillModal.load());
}

// The cancel path writes `cancelled` on the UI thread while workers keep
// asking for sub-operations; the workers read it under the mutex (the
// ThreadSanitizer run sees any unguarded read), and once cancelled every call
// is refused without starting anything.
TEST_F(BatchProgressDialogTest, CancelRacingWorkersIsReadUnderTheMutex) {
  std::thread worker;
  std::atomic<int> refusedAfterCancel{0};
  std::atomic<int> startedAfterCancel{0};
  MakeDialog(ScriptedOperation::Make("race-batch", [&](ScriptedOperation&) {
    worker = std::thread([&] {
      for (int i = 0;; ++i) {
        if (i == 20) PostCancelClick();
        auto sub = ScriptedOperation::Make("race-sub", [](ScriptedOperation& self) { self.Complete(); });
        if (!dialog_->BeginSubOperationSync(sub)) break;
      }
      for (int i = 0; i < 3; ++i) {
        ScriptedOperation* late = nullptr;
        auto sub = ScriptedOperation::Make("race-sub", nullptr, &late);
        if (!dialog_->BeginSubOperationSync(sub)) ++refusedAfterCancel;
        startedAfterCancel += late->Starts();
      }
    });
  }));
  EXPECT_FALSE(RunBatch());
  {
    ozr::testing::Watchdog watchdog(kRunLimit, "worker join");
    worker.join();
  }
  EXPECT_EQ(refusedAfterCancel.load(), 3);
  EXPECT_EQ(startedAfterCancel.load(), 0);
}

// Messages keep arriving from a worker while the dialog is destroyed: none may
// reach it once destruction has begun, when its controls are going (the
// sanitizer runs see a delivery that touches them, or the handler of a
// half-destroyed object).
TEST_F(BatchProgressDialogTest, NoDeliveryOnceDestructionHasBegun) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::thread finisher;
    ScriptedOperation* batch = nullptr;
    auto operation = ScriptedOperation::Make(
        "teardown", [&](ScriptedOperation& self) { finisher = std::thread([&self] { self.Complete(); }); }, &batch);
    MakeDialog(operation);
    EXPECT_TRUE(RunBatch());
    finisher.join();
    // The dialog stays on the batch station after the run; flood it.
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread flood([&] {
      while (!stop) {
        batch->Progress(0.25f);
        ++sent;
      }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    {
      const auto bar = NodeOf<UI_ProgressBar>(*dialog_, "UI_ProgressBar");
      while (bar->GetProgress().amount != 25 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      EXPECT_EQ(bar->GetProgress().amount, 25);
    }
    dialog_.reset();  // the last reference to the dialog, while deliveries run
    const long sentAtDestruction = sent.load();
    while (sent.load() < sentAtDestruction + 100 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    stop = true;
    flood.join();
    EXPECT_GE(sent.load(), sentAtDestruction + 100);
  }
}

}  // namespace
