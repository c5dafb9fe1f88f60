#pragma once

#include <vector>

#include <qelcore/threads/Mutex.h>
#include <qelui/Export.h>
#include <qelui/scribe/CellSupplier.h>
#include <qelui/ui/Presenter.h>

namespace qelui::ui {

// The presenter without a display, and the default one: windows are "shown"
// without being drawn, and the state of their controls is what a reader of
// the tree sees. A test or a host without a terminal drives it by posting
// toolkit calls (a button's Click) to the UI loop. Text is measured in
// character cells. Safe from any thread.
class QELUI_API HeadlessPresenter : public Presenter {
 public:
  HeadlessPresenter();
  ~HeadlessPresenter() override;

  scribe::SupplierInterface* GetDrawSupplier() override { return &supplier_; }
  void Show(OS_Window& window) override;
  void Hide(OS_Window& window) noexcept override;
  void Invalidate(const OS_Window& window) noexcept override;

  // The window in front, or null when none is shown.
  OS_Window* FrontWindow() const;

 private:
  scribe::CellSupplier supplier_;
  mutable qelcore::threads::Mutex mutex_;
  std::vector<OS_Window*> shown_ QEL_GUARDED_BY(mutex_);  // back to front
};

}  // namespace qelui::ui
