#pragma once

#include <condition_variable>

#include <boost/intrusive_ptr.hpp>

#include <TRN/BatchOperation.h>
#include <TRN/InterfaceRef.h>
#include <TRN/Listener.h>
#include <ozr/foundation/OZRFoundationExport.h>
#include <ozr/foundation/OZRTypes.h>
#include <qelcore/threads/Mutex.h>
#include <qelui/controls/UI_ProgressBar.h>
#include <qelui/controls/UI_StaticText.h>
#include <qelui/ui/UI_ArchivedDialog.h>

namespace OZR::foundation {

// The modal progress dialog of a batch operation: it starts the operation,
// shows the operation's description and progress from the messages on its
// station, and offers Cancel. Worker code of the batch may run sub-operations
// under the same dialog with BeginSubOperationSync. The layout is the
// library's own "OZRBATCHPROGRESSDIALOG" resource.
//
// Ownership: a counted toolkit node; create it with new and hold it in a
// boost::intrusive_ptr. Single-use: once completed or cancelled it stays so.
//
// Threads: construction, BeginBatchOperation (with its modal loop) and the
// cancel path run on the user-interface (main) thread; BeginSubOperationSync
// runs on a worker thread; messages arrive on whatever thread delivers them.
// Each dialog has a mutex of its own for its state; the description line and
// the bar may be set from any thread and are set without it. No operation's
// Start or Cancel is called with the mutex held, so an operation may report
// from inside them on the calling thread. Destroy the dialog on the main
// thread; destruction releases a worker waiting in BeginSubOperationSync
// (which then returns false) and waits until it has left the call.
//
// Completion. The dialog is on the batch operation's station from
// BeginBatchOperation until it is destroyed, and on the station of the
// attached sub-operation while one is attached. A completion message does not
// say which operation sent it: while a sub-operation is attached, a completion
// the dialog receives is taken as the sub-operation's, whichever station it
// came from. Its waiter is released with true and the dialog stays open. So a
// host:
// - has the batch operation report its own completion only once no worker
//   waits in BeginSubOperationSync (after its last sub-operation has
//   returned). An earlier one ends the waiting worker's call with true
//   although its sub-operation may still be running, and is lost to the
//   batch: the dialog stays open until the batch reports completion again or
//   the user cancels;
// - can rely on a replaced or cancelled sub-operation no longer counting: the
//   dialog has left its station, so its late completion is ignored;
// - may give a sub-operation the batch's station: registrations are counted,
//   so detaching it leaves the dialog on that station for the batch.
// Progress and description messages from either station move the same bar
// and line.
class OZR_FOUNDATION_API OZRBatchProgressDialog : public qelui::ui::UI_ArchivedDialog, public TRN::Listener {
 public:
  // Builds the dialog from the layout, with parent's draw supplier and
  // presenter (parent may be null: the default presenter). Throws
  // qelcore::config::LocalizedError ("$$$/qelcore/utility/Error/
  // InvalidTypeConversion=Invalid type conversion.") when the layout lacks a
  // node the dialog needs or holds it as another kind.
  OZRBatchProgressDialog(qelui::ui::OS_Window* parent, const UString& title, const UString& initialDescription,
                         TRN::InterfaceRef<TRN::IBatchOperation> operation);
  ~OZRBatchProgressDialog() override;

  // Starts the operation and runs the dialog until the operation completes or
  // the user cancels. True only when it completed and was not cancelled.
  // False at once, registering and starting nothing, without an operation,
  // once cancelled, off the main thread or when the main thread has no event
  // loop. The operation's Start runs without the dialog's mutex held, so it
  // may wait for its messages to be delivered on other threads; the dialog is
  // on the operation's station before Start, so messages sent from inside
  // Start, its completion included, reach it. A Start that throws takes the
  // dialog off the station again and its error passes to the caller, no
  // modal run made. When the modal run fails after
  // Start (the presenter cannot show the window, a task on the loop throws),
  // the batch is cancelled as by the Cancel button, unless it has completed,
  // and the error passes to the caller.
  bool BeginBatchOperation();

  // Runs operation under the dialog and blocks the calling worker until it
  // completes, is cancelled, is replaced by a later sub-operation or the
  // dialog goes. True only when it completed and the batch was not cancelled.
  // False without side effects on the main thread, after cancel, without a
  // batch operation or with an empty operation. The sub-operation is attached
  // before its Start runs, so a cancel, a replacement or its own completion
  // may reach it while Start is still running. A Start that throws leaves the
  // sub-operation detached (the one it replaced stays replaced) and its error
  // passes to the caller.
  bool BeginSubOperationSync(TRN::InterfaceRef<TRN::IBatchOperation> operation);

  // The cancel path (the Cancel button ends here): cancels the attached
  // sub-operation and the batch, releases a waiting worker and closes the
  // dialog. Throws TRN::NullInterfaceException without a batch operation.
  void DefaultCloseCancel() override;

 protected:
  void ReceiveMessage(const TRN::Message& message) override;

 private:
  // A worker waiting in BeginSubOperationSync: whether it has been let go and
  // whether its own sub-operation completed. Lives in that call; the dialog
  // points at the one whose sub-operation is attached.
  struct SubOperationWaiter;

  // Takes the dialog off the sub-operation's station and lets its waiter go.
  void DetachSubOperation() QEL_REQUIRES(stateMutex);
  void ReceiveDescriptionOrCompletion(const TRN::Message& message);
  void ShowProgress(float fraction);

  // Guards the members below it, except the two controls.
  qelcore::threads::Mutex stateMutex;
  // Notified when a waiter is let go and when one leaves BeginSubOperationSync.
  std::condition_variable waitersChanged;
  TRN::InterfaceRef<TRN::IBatchOperation> batchOperation QEL_GUARDED_BY(stateMutex);
  bool batchCompleted QEL_GUARDED_BY(stateMutex) = false;
  bool cancelled QEL_GUARDED_BY(stateMutex) = false;
  TRN::InterfaceRef<TRN::IBatchOperation> subOperation QEL_GUARDED_BY(stateMutex);
  // The waiter of the attached sub-operation, set and cleared with
  // subOperation. Completion marks it before detaching, so a waiter reads
  // whether its own sub-operation completed: a waiter whose sub-operation was
  // replaced gets false even when the replacing one has completed by the time
  // it runs again. Owns nothing.
  SubOperationWaiter* subOperationWaiter QEL_GUARDED_BY(stateMutex) = nullptr;
  // The workers inside BeginSubOperationSync past its first checks. The
  // destructor releases them and waits until they have left, so that no worker
  // reads the dialog once it is gone.
  unsigned int waitersInside QEL_GUARDED_BY(stateMutex) = 0;
  // Set in the constructor and kept for the dialog's life; safe from any
  // thread, so used without the mutex.
  boost::intrusive_ptr<qelui::controls::UI_StaticText> progressText;
  boost::intrusive_ptr<qelui::controls::UI_ProgressBar> progressBar;
};

}  // namespace OZR::foundation
