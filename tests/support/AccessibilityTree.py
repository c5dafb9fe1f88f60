"""Reads the accessibility tree of a window, as a screen reader does.

Run with the system's Python 3 and its pyatspi module, on the accessibility
bus of the caller's session (DBUS_SESSION_BUS_ADDRESS):

  AccessibilityTree.py dump TITLE
      Prints the tree of the application window titled TITLE, one line per
      accessible, fields separated by tabs: its depth (the window is 0), its
      role name, its name, its current value (empty when it has no Value),
      its action names (separated by commas) and "focused" when it has the
      keyboard focus.
  AccessibilityTree.py press TITLE NAME
      Does the action "click" of the push button named NAME in that window
      and prints "clicked".

Both wait up to 30 seconds for the window to appear. Exit 0 on success; 1,
with the reason printed, when there is no such window or button or the
action fails.
"""

import sys
import time

import pyatspi

PATIENCE_SECONDS = 30


def find_window(title):
    deadline = time.monotonic() + PATIENCE_SECONDS
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for application in desktop:
            if application is None:
                continue
            for window in application:
                if window is not None and window.name == title:
                    return window
        if time.monotonic() > deadline:
            return None
        time.sleep(0.1)


def actions_of(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def value_of(accessible):
    try:
        return "%g" % accessible.queryValue().currentValue
    except NotImplementedError:
        return ""


def walk(accessible, depth=0):
    yield depth, accessible
    for child in accessible:
        if child is not None:
            yield from walk(child, depth + 1)


def line_of(depth, accessible):
    focused = accessible.getState().contains(pyatspi.STATE_FOCUSED)
    fields = [str(depth), accessible.getRoleName(), accessible.name.replace("\t", " ").replace("\n", " "),
              value_of(accessible), ",".join(actions_of(accessible)), "focused" if focused else ""]
    return "\t".join(fields)


def main(arguments):
    if len(arguments) not in (2, 3) or arguments[0] != ("dump" if len(arguments) == 2 else "press"):
        sys.stderr.write("usage: AccessibilityTree.py dump TITLE | press TITLE NAME\n")
        return 2
    window = find_window(arguments[1])
    if window is None:
        print("no window titled %r on the accessibility bus" % arguments[1])
        return 1
    if arguments[0] == "dump":
        for depth, accessible in walk(window):
            print(line_of(depth, accessible))
        return 0
    for _, accessible in walk(window):
        if accessible.getRole() == pyatspi.ROLE_PUSH_BUTTON and accessible.name == arguments[2]:
            names = actions_of(accessible)
            if "click" in names:
                if not accessible.queryAction().doAction(names.index("click")):
                    print("the click action of %r failed" % arguments[2])
                    return 1
                print("clicked")
                return 0
    print("no push button %r with a click action in %r" % (arguments[2], arguments[1]))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
