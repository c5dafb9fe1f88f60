#pragma once

#include <memory>
#include <string>

#include <qelui/ui/Presenter.h>

#include "BatchOptions.h"

namespace ozrin {

// Where the progress dialog of ozrin-batch shows.
enum class DialogDisplay {
  kDesktop,   // a window on the desktop
  kTerminal,  // drawn on the terminal of standard error
  kNone,      // nowhere: one line per job as it ends
};

// What the choice depends on.
struct DisplayFacts {
  bool displayNamed = false;     // WAYLAND_DISPLAY or DISPLAY is set
  bool desktopBuilt = false;     // the desktop presenter is part of this build
  bool errorIsTerminal = false;  // standard error is a terminal
};

DisplayFacts CurrentDisplayFacts();

// The display for `asked`: auto takes the desktop when there is a display and
// the desktop presenter is built, else the terminal when standard error is
// one, else none; the others are taken as asked.
DialogDisplay ChooseDialogDisplay(BatchOptions::Ui asked, const DisplayFacts& facts);

// The presenter that puts the dialog on `display` (main thread, after the
// library's Initialize); null for kNone. Throws with the reason when it
// cannot: no desktop presenter built, no display to open, no terminal.
std::shared_ptr<qelui::ui::Presenter> MakePresenter(DialogDisplay display);

}  // namespace ozrin
