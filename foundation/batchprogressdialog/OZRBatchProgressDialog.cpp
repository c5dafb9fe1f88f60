#include <ozr/foundation/OZRBatchProgressDialog.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include <boost/pointer_cast.hpp>

#include <TRN/OperationMessages.h>
#include <TRN/StationUtils.h>
#include <qelcore/config/ThrowError.h>
#include <qelcore/threads/MainThread.h>
#include <qelui/controls/UI_Button.h>

#include "ModuleResourceManager.h"

namespace OZR::foundation {

struct OZRBatchProgressDialog::SubOperationWaiter {
  bool released = false;   // the sub-operation was detached: the waiter may go
  bool completed = false;  // it was detached by its own completion
};

namespace {

constexpr std::string_view kInvalidTypeConversion =
    "$$$/qelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.";

template <class Node>
boost::intrusive_ptr<Node> RequireNode(qelui::ui::UI_ArchivedDialog& dialog, std::string_view id) {
  boost::intrusive_ptr<Node> node = boost::dynamic_pointer_cast<Node>(dialog.GetNodeForID(id));
  if (!node) qelcore::config::ThrowError(kInvalidTypeConversion);
  return node;
}

// The fraction in hundredths, multiplied in single precision and truncated
// toward zero (0.505 gives 50, 0.999 gives 99). Values beyond the 32-bit range
// stop at its ends; NaN gives 0.
std::int32_t Hundredths(float fraction) {
  const float scaled = fraction * 100.0f;
  if (std::isnan(scaled)) return 0;
  constexpr float kLimit = 2147483648.0f;  // 2^31
  if (scaled >= kLimit) return std::numeric_limits<std::int32_t>::max();
  if (scaled <= -kLimit) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(scaled);
}

}  // namespace

OZRBatchProgressDialog::OZRBatchProgressDialog(qelui::ui::OS_Window* parent, const UString& title,
                                               const UString& initialDescription,
                                               TRN::InterfaceRef<TRN::IBatchOperation> operation)
    : UI_ArchivedDialog(parent ? parent->UI_GetDrawSupplier() : nullptr, GetModuleResourceManager(),
                        "OZRBatchProgressDialog", title, parent, true, false, qelui::ui::Size{0, 0},
                        qelui::ui::NodeFactory()),
      batchOperation(std::move(operation)) {
  SetCancelButton(RequireNode<qelui::controls::UI_Button>(*this, "UI_CancelButton"));
  progressText = RequireNode<qelui::controls::UI_StaticText>(*this, "UI_ProgressText");
  progressBar = RequireNode<qelui::controls::UI_ProgressBar>(*this, "UI_ProgressBar");
  progressText->SetValue(initialDescription);
}

OZRBatchProgressDialog::~OZRBatchProgressDialog() {
  // No delivery may reach the handler once destruction has begun: stop on
  // every station (and wait out deliveries in flight) before any member goes.
  // The mutex is not held here, since a delivery in flight may be waiting for
  // it.
  StopListening();
  qelcore::threads::MutexLock lock(stateMutex);
  DetachSubOperation();
  // A released worker still reads its result from the dialog; it needs the
  // mutex for that, so it is let go while waiting.
  waitersChanged.wait(lock.Native(), [this]() QEL_REQUIRES(stateMutex) { return waitersInside == 0; });
}

bool OZRBatchProgressDialog::BeginBatchOperation() {
  // The modal run needs the main thread and its loop. Without them the call
  // is refused before the operation is started, which would otherwise run on
  // with no dialog to show it or cancel it.
  if (!qelcore::threads::CurrentThreadIsMainThread() || !qelcore::threads::GetMainThreadExecutor()) return false;
  TRN::InterfaceRef<TRN::IBatchOperation> operation;
  {
    qelcore::threads::MutexLock lock(stateMutex);
    // Cancelled is final: the operation is not started again, since nobody
    // would be left to cancel it.
    if (cancelled) return false;
    operation = batchOperation;
  }
  if (!operation) return false;
  // Neither call holds the mutex: a Start that reports on this thread takes
  // it in the handler, and one that waits for one of its messages to be
  // delivered on another thread would wait for ever. The dialog is on the
  // station first, so messages sent from inside Start reach it.
  TRN::StationUtils::AddListener(operation->GetMessageStation(), this);
  try {
    operation->Start();
  } catch (...) {
    // Nothing was started: the dialog leaves the station, so that a retry
    // registers it once.
    TRN::StationUtils::RemoveListener(operation->GetMessageStation(), this);
    throw;
  }
  try {
    RunModal();
  } catch (...) {
    // The dialog cannot run (its window cannot be shown, the loop failed):
    // the started batch is cancelled as the Cancel button would, rather than
    // left running with nobody to cancel it.
    bool completed = false;
    {
      qelcore::threads::MutexLock lock(stateMutex);
      completed = batchCompleted || cancelled;
    }
    if (!completed) DefaultCloseCancel();
    throw;
  }
  qelcore::threads::MutexLock lock(stateMutex);
  return batchCompleted && !cancelled;
}

bool OZRBatchProgressDialog::BeginSubOperationSync(TRN::InterfaceRef<TRN::IBatchOperation> operation) {
  // The parameter itself may live until the end of the caller's expression;
  // the local goes before the function returns, on every path.
  TRN::InterfaceRef<TRN::IBatchOperation> heldOperation = std::move(operation);
  if (qelcore::threads::CurrentThreadIsMainThread()) return false;
  SubOperationWaiter waiter;
  {
    // cancelled is read under the mutex: the cancel path writes it on the UI
    // thread while this runs on a worker.
    qelcore::threads::MutexLock lock(stateMutex);
    if (cancelled || !batchOperation || !heldOperation) return false;
    DetachSubOperation();
    subOperation = heldOperation;
    subOperationWaiter = &waiter;
    ++waitersInside;
    TRN::StationUtils::AddListener(subOperation->GetMessageStation(), this);
  }
  // Started without the mutex, so that the sub-operation may report from
  // inside Start on this thread. The call keeps its own reference meanwhile:
  // a completion, a replacement or a cancel may detach it before Start
  // returns.
  try {
    heldOperation->Start();
  } catch (...) {
    qelcore::threads::MutexLock lock(stateMutex);
    // Not started, so not attached: a completion that comes later is the
    // batch's own.
    if (subOperationWaiter == &waiter) DetachSubOperation();
    --waitersInside;  // the destructor may be waiting for it
    waitersChanged.notify_all();
    throw;
  }
  heldOperation.Reset();
  qelcore::threads::MutexLock lock(stateMutex);
  waitersChanged.wait(lock.Native(), [&waiter] { return waiter.released; });
  --waitersInside;
  waitersChanged.notify_all();
  // The waiter's own record: by now a sub-operation that replaced this one may
  // have completed.
  return !cancelled && waiter.completed;
}

void OZRBatchProgressDialog::DefaultCloseCancel() {
  TRN::InterfaceRef<TRN::IBatchOperation> attached;
  TRN::InterfaceRef<TRN::IBatchOperation> batch;
  {
    // Cancelled first: from now on no sub-operation is attached.
    qelcore::threads::MutexLock lock(stateMutex);
    cancelled = true;
    attached = subOperation;
    batch = batchOperation;
  }
  // The operations are cancelled without the mutex: they may report from
  // inside Cancel on this thread.
  if (attached) attached->Cancel();
  {
    qelcore::threads::MutexLock lock(stateMutex);
    DetachSubOperation();
  }
  batch->Cancel();
  UI_Dialog::DefaultCloseCancel();
}

void OZRBatchProgressDialog::ReceiveMessage(const TRN::Message& message) {
  if (const auto* progress = TRN::MessageCast<TRN::UpdateOperationProgressMessage>(message)) {
    ShowProgress(progress->GetFraction());
  } else if (const auto* secondary = TRN::MessageCast<TRN::UpdateOperationSecondaryProgressMessage>(message)) {
    ShowProgress(secondary->GetFraction());
  } else {
    ReceiveDescriptionOrCompletion(message);
  }
}

// The messages other than progress, handled apart from it: progress arrives
// far more often, and its way through ReceiveMessage stays short.
void OZRBatchProgressDialog::ReceiveDescriptionOrCompletion(const TRN::Message& message) {
  if (const auto* description = TRN::MessageCast<TRN::UpdateOperationDescriptionMessage>(message)) {
    progressText->SetValue(description->GetDescription());
  } else if (TRN::MessageCast<TRN::OperationCompleteMessage>(message)) {
    {
      qelcore::threads::MutexLock lock(stateMutex);
      if (subOperation) {
        subOperationWaiter->completed = true;
        DetachSubOperation();
        return;
      }
      batchCompleted = true;
    }
    PostClose();
  }
}

void OZRBatchProgressDialog::ShowProgress(float fraction) {
  const auto amount = static_cast<float>(Hundredths(fraction));
  // Most updates of a fast worker leave the bar as it is (it shows
  // hundredths); those are dropped without touching the bar, which would draw
  // again. The bar is set in the constructor and kept for the dialog's life,
  // and its progress may be set and read from any thread.
  const qelui::controls::UI_ProgressBar::Progress shown = progressBar->GetProgress();
  if (shown.amount == amount && shown.total == 100) return;
  progressBar->SetProgress(amount, 100);
}

void OZRBatchProgressDialog::DetachSubOperation() {
  if (subOperation) {
    TRN::StationUtils::RemoveListener(subOperation->GetMessageStation(), this);
    subOperation.Reset();
  }
  if (subOperationWaiter) {
    subOperationWaiter->released = true;
    subOperationWaiter = nullptr;
    waitersChanged.notify_all();
  }
}

}  // namespace OZR::foundation
