#include <qelui/ui/Presenter.h>

#include <mutex>

#include <qelui/ui/HeadlessPresenter.h>

namespace qelui::ui {
namespace {

struct DefaultPresenterSlot {
  std::mutex mutex;
  std::shared_ptr<Presenter> presenter;  // guarded by mutex; null: the headless one
  std::shared_ptr<Presenter> headless;   // made on first use; guarded by mutex
};

DefaultPresenterSlot& Slot() {
  static DefaultPresenterSlot slot;
  return slot;
}

}  // namespace

Presenter::~Presenter() = default;

std::shared_ptr<Presenter> GetDefaultPresenter() {
  DefaultPresenterSlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (slot.presenter) return slot.presenter;
  if (!slot.headless) slot.headless = std::make_shared<HeadlessPresenter>();
  return slot.headless;
}

void SetDefaultPresenter(std::shared_ptr<Presenter> presenter) {
  DefaultPresenterSlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.presenter = std::move(presenter);
}

}  // namespace qelui::ui
