#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ozr::testing {

// One accessible of a window, as a screen reader reads it through AT-SPI.
struct Accessible {
  int depth = 0;                     // the window is 0, its children 1, ...
  std::string role;                  // AT-SPI's role name: "frame", "label", "push button", ...
  std::string name;                  // its accessible name
  std::optional<double> value;       // its current value, for one that has a Value (a progress bar)
  std::vector<std::string> actions;  // its action names ("click")
  bool focused = false;              // whether it has the keyboard focus
};

// The accessibles of the application window titled `title`, the window first,
// each before its children, read on the accessibility bus of this process's
// session (AccessibilityBus) by a reader running in a process of its own
// (/usr/bin/python3 with pyatspi). Waits up to 30 seconds for the window to
// appear; empty when it does not. The window's application must serve its
// main loop meanwhile: call from a thread other than the one running it.
std::vector<Accessible> ReadAccessibilityTree(const std::string& title);

// The first accessible with `role` and, when given, `name`; nothing when none.
std::optional<Accessible> FindAccessible(const std::vector<Accessible>& tree, const std::string& role,
                                         const std::optional<std::string>& name = std::nullopt);

// Does the action "click" of the push button named `name` in the window
// titled `title`, as a screen reader does when its user presses it: "clicked",
// or why not ("no push button ...").
std::string ClickButton(const std::string& title, const std::string& name);

// The tree as the reader printed it, one accessible a line, for a failure's message.
std::string Describe(const std::vector<Accessible>& tree);

}  // namespace ozr::testing
