/*
 * Keeps the list of shown windows for a process without a display: Show appends, Hide removes, and
 * FrontWindow returns the last one still there. A mutex guards the list.
 */
#include <qelui/ui/HeadlessPresenter.h>

#include <algorithm>

namespace qelui::ui {

HeadlessPresenter::HeadlessPresenter() = default;

HeadlessPresenter::~HeadlessPresenter() = default;

void HeadlessPresenter::Show(OS_Window& window) {
  qelcore::threads::MutexLock lock(mutex_);
  shown_.push_back(&window);
}

void HeadlessPresenter::Hide(OS_Window& window) noexcept {
  qelcore::threads::MutexLock lock(mutex_);
  // Searches from the back, so of A, B, A hiding A removes the last A. std::next is needed because
  // a reverse iterator's base is one past its element.
  const auto found = std::find(shown_.rbegin(), shown_.rend(), &window);
  if (found != shown_.rend()) shown_.erase(std::next(found).base());
}

// Nothing is drawn without a display: readers look at the controls themselves.
void HeadlessPresenter::Invalidate(const OS_Window&) noexcept {}

OS_Window* HeadlessPresenter::FrontWindow() const {
  qelcore::threads::MutexLock lock(mutex_);
  return shown_.empty() ? nullptr : shown_.back();
}

}  // namespace qelui::ui
