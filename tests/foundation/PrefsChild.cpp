// A second process for the preferences tests: it starts the library in the
// HOME it inherits, does one thing and prints what it found.
//
//   prefs_child restore-window
//       restores a main window with the panels "queue", "preview" and "log"
//       (all showing before) and prints
//       "<restored> <left> <top> <right> <bottom> <maximised> queue=<0|1> preview=<0|1> log=<0|1>"
//   prefs_child set-credential <user> <name> <value>
//       makes <user> current (unless empty), reads its standard input to the
//       end (the starting line of a race), stores the credential and prints
//       the result (0 or 1)
//   prefs_child get-credential <name>
//       prints "1 <value>" or "0"

#include <iostream>
#include <string>

#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPreferences.h>
#include <qelcore/utility/Unicode.h>
#include <qelui/ui/UI_SubView.h>
#include <qelworkspace/workspace/TopLevelWindow.h>
#include <boost/intrusive_ptr.hpp>

namespace {

using namespace OZR::foundation;
using qelcore::utility::UTF16ToUTF8;
using qelcore::utility::UTF8ToUTF16;

int RestoreWindow() {
  boost::intrusive_ptr<qelworkspace::workspace::TopLevelWindow> window(
      new qelworkspace::workspace::TopLevelWindow(u"Main"));
  for (const char* id : {"queue", "preview", "log"}) {
    boost::intrusive_ptr<qelui::ui::UI_SubView> panel(new qelui::ui::UI_SubView);
    panel->SetID(id);
    window->AddChild(panel);
  }
  const bool restored = CPreferences::GetInstance().GetMainWindowState(*window);
  const auto& frame = window->GetFrame();
  std::cout << restored << ' ' << frame.left << ' ' << frame.top << ' ' << frame.right << ' ' << frame.bottom << ' '
            << window->IsMaximized();
  for (const auto& panel : window->GetChildren()) std::cout << ' ' << panel->GetID() << '=' << panel->IsVisible();
  std::cout << '\n';
  return 0;
}

int SetCredential(const std::string& user, const std::string& name, const std::string& value) {
  CPreferences& preferences = CPreferences::GetInstance();
  if (!user.empty()) preferences.SetCurrentUser(UTF8ToUTF16(user), u"child");
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  std::cout << preferences.SetCredential(UTF8String(name.c_str()), UTF8ToUTF16(value)) << '\n';
  return 0;
}

int GetCredential(const std::string& name) {
  UString value;
  if (CPreferences::GetInstance().GetCredential(UTF8String(name.c_str()), value))
    std::cout << "1 " << UTF16ToUTF8(value) << '\n';
  else
    std::cout << "0\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  InitQELCore();
  Initialize();
  int result = 2;
  if (command == "restore-window" && argc == 2) result = RestoreWindow();
  if (command == "set-credential" && argc == 5) result = SetCredential(argv[2], argv[3], argv[4]);
  if (command == "get-credential" && argc == 3) result = GetCredential(argv[2]);
  Terminate();
  if (result == 2) std::cerr << "usage: see the head of PrefsChild.cpp\n";
  return result;
}
