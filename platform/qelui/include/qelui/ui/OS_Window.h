#pragma once

#include <memory>

#include <qelcore/UString.h>
#include <qelui/Export.h>
#include <qelui/scribe/SupplierInterface.h>
#include <qelui/ui/Presenter.h>
#include <qelui/ui/UI_Node.h>

namespace qelui::ui {

// A window: the root of a node tree, shown by a presenter. A window without a
// presenter is not on any display yet and has no draw supplier. A window may
// belong to a parent window (a dialog to the window it was opened from), which
// it knows by a plain pointer: the parent must outlive it.
//
// Built and changed on the UI thread; Invalidate of its nodes may come from
// any thread.
class QELUI_API OS_Window : public UI_Node {
 public:
  OS_Window(OS_Window* parentWindow, qelcore::UString title, std::shared_ptr<Presenter> presenter);
  ~OS_Window() override;

  // The supplier that draws this window: the one given to the window, else its
  // presenter's; null when it has neither.
  virtual scribe::SupplierInterface* UI_GetDrawSupplier() const;

  const qelcore::UString& GetTitle() const { return title_; }
  void SetTitle(qelcore::UString title);
  OS_Window* GetParentWindow() const { return parentWindow_; }
  const std::shared_ptr<Presenter>& GetPresenter() const { return presenter_; }
  // Puts the window on a display (UI thread; not while it is shown).
  void SetPresenter(std::shared_ptr<Presenter> presenter) { presenter_ = std::move(presenter); }

  // The user asked to dismiss the window (Esc and the like), UI thread. The base
  // does nothing.
  virtual void OnCancelRequest();

 protected:
  // The supplier this window draws with in place of its presenter's (null for
  // the presenter's).
  void SetDrawSupplier(scribe::SupplierInterface* supplier) { drawSupplier_ = supplier; }

 private:
  OS_Window* const parentWindow_;
  qelcore::UString title_;
  std::shared_ptr<Presenter> presenter_;
  scribe::SupplierInterface* drawSupplier_ = nullptr;
};

}  // namespace qelui::ui
