#include <qelui/ui/Presenter.h>

#include <qelcore/utility/ServiceSlot.h>
#include <qelui/ui/HeadlessPresenter.h>

namespace qelui::ui {
namespace {

// Empty until the host installs a presenter (and again once it installs
// null): the headless one is made then.
qelcore::utility::ServiceSlot<Presenter, std::shared_ptr>& Slot() {
  static qelcore::utility::ServiceSlot<Presenter, std::shared_ptr> slot(
      []() -> std::shared_ptr<Presenter> { return std::make_shared<HeadlessPresenter>(); });
  return slot;
}

}  // namespace

Presenter::~Presenter() = default;

std::shared_ptr<Presenter> GetDefaultPresenter() { return Slot().Get(); }

void SetDefaultPresenter(std::shared_ptr<Presenter> presenter) { Slot().Set(std::move(presenter)); }

}  // namespace qelui::ui
