#pragma once

#include <atomic>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include <qelcore/UString.h>
#include <qelui/Export.h>
#include <qelui/ui/OS_Window.h>

namespace qelui::controls {
class UI_Button;
}

namespace qelui::ui {

// The responses with which a dialog closes; RunModal returns them.
inline constexpr int kDialogResponseOk = 1;
inline constexpr int kDialogResponseCancel = 2;

// A dialog window run modally on the main thread. Its presenter is its
// parent's, or the default presenter when the parent has none (or there is no
// parent).
//
// RunModal runs the main thread's event loop (the one that
// qelcore::threads::RegisterCurrentThreadAsMainThread made) until the dialog
// closes. A close asked for before RunModal begins (PostClose from inside the
// code that prepares the run) ends the next run at once. Close and the
// DefaultClose operations belong to the UI thread; PostClose may be called
// from any thread.
class QELUI_API UI_Dialog : public OS_Window {
 public:
  // drawSupplier may be null: the dialog then draws with its presenter's.
  // modal and resizable are kept for the presenter; size is the dialog's
  // content size in layout units.
  UI_Dialog(scribe::SupplierInterface* drawSupplier, OS_Window* parent, qelcore::UString title, bool modal,
            bool resizable, const Size& size);
  ~UI_Dialog() override;

  // The button whose click cancels the dialog (through DefaultCloseCancel).
  void SetCancelButton(boost::intrusive_ptr<controls::UI_Button> button);
  const boost::intrusive_ptr<controls::UI_Button>& GetCancelButton() const { return cancelButton_; }

  // Shows the dialog and runs the main loop until it closes; returns the
  // response. Throws qelcore::Error off the main thread or when the main thread
  // has no event loop; an exception of a task run by the loop passes through,
  // the dialog hidden.
  int RunModal();

  // Asks the dialog to close with response; safe from any thread.
  void PostClose(int response = kDialogResponseOk) noexcept;
  // Closes with response (UI thread).
  void Close(int response) noexcept;

  virtual void DefaultCloseOk();
  // The cancel path: the cancel button, the cancel key and any other cancel
  // request end here. The base closes with kDialogResponseCancel.
  virtual void DefaultCloseCancel();

  bool IsModal() const { return modal_; }
  bool IsResizable() const { return resizable_; }
  bool IsRunningModal() const { return runningModal_; }

  // Clicks the cancel button when there is one, else DefaultCloseCancel.
  void OnCancelRequest() override;

 private:
  static constexpr int kNoResponse = 0;

  const bool modal_;
  const bool resizable_;
  boost::intrusive_ptr<controls::UI_Button> cancelButton_;
  std::atomic<int> closeResponse_{kNoResponse};
  bool runningModal_ = false;
};

}  // namespace qelui::ui
