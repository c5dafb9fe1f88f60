/*
 * Settles where the progress dialog shows and creates the presenter for it. CurrentDisplayFacts
 * reads the environment and standard error, ChooseDialogDisplay decides from those facts alone,
 * and MakePresenter acts on the decision.
 */
#include "DialogDisplay.h"

#include <cstdlib>
#include <stdexcept>

#include <qelcore/os/Files.h>
#include <qelui/ui/TerminalPresenter.h>
#if OZRIN_HAS_DESKTOP_PRESENTER
#include <qelui/gtk/GtkPresenter.h>
#endif

namespace ozrin {
namespace {

// A variable that is set but empty counts as not set.
bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

DisplayFacts CurrentDisplayFacts() {
  return DisplayFacts{.displayNamed = Named("WAYLAND_DISPLAY") || Named("DISPLAY"),
                      .desktopBuilt = OZRIN_HAS_DESKTOP_PRESENTER != 0,
                      .errorIsTerminal = qelcore::os::IsTerminal(Standard(qelcore::os::StandardStream::kError))};
}

// A display asked for by name is returned without a look at the facts; if it cannot be used,
// MakePresenter throws.
DialogDisplay ChooseDialogDisplay(BatchOptions::Ui asked, const DisplayFacts& facts) {
  switch (asked) {
    case BatchOptions::Ui::kDesktop:
      return DialogDisplay::kDesktop;
    case BatchOptions::Ui::kTerminal:
      return DialogDisplay::kTerminal;
    case BatchOptions::Ui::kNone:
      return DialogDisplay::kNone;
    case BatchOptions::Ui::kAuto:
      break;
  }
  // With a display named but no desktop presenter built in, the choice falls to the terminal if
  // standard error is one, else to none.
  if (facts.displayNamed && facts.desktopBuilt) return DialogDisplay::kDesktop;
  return facts.errorIsTerminal ? DialogDisplay::kTerminal : DialogDisplay::kNone;
}

// Returns null for kNone, so the caller has to test the result.
std::shared_ptr<qelui::ui::Presenter> MakePresenter(DialogDisplay display) {
  switch (display) {
    case DialogDisplay::kDesktop:
#if OZRIN_HAS_DESKTOP_PRESENTER
      return std::make_shared<qelui::gtk::GtkPresenter>();
#else
      throw std::runtime_error("this build has no desktop presenter");
#endif
    case DialogDisplay::kTerminal:
      // Tested here again because an explicit choice of the terminal skips the facts.
      if (!qelcore::os::IsTerminal(Standard(qelcore::os::StandardStream::kError)))
        throw std::runtime_error("standard error is not a terminal");
      // Keys come from standard input only when it is the terminal too;
      // otherwise Ctrl-C (the interrupt signal) cancels.
      return std::make_shared<qelui::ui::TerminalPresenter>(
          qelcore::os::IsTerminal(Standard(qelcore::os::StandardStream::kInput))
              ? Standard(qelcore::os::StandardStream::kInput)
              : qelcore::os::FileRef(),
          Standard(qelcore::os::StandardStream::kError), qelui::ui::TerminalPresenter::OptionsFromEnvironment());
    case DialogDisplay::kNone:
      break;
  }
  return nullptr;
}

}  // namespace ozrin
