/*
 * Runs a Python reader script through the shell and turns its tab-separated output into a flat
 * list of accessibles, in which depth alone records the nesting. Reading the tree and clicking a
 * button each start a new reader, while searching and describing work on a list already read and
 * do not touch the window.
 */
#include "AccessibilityTree.h"

#include <cstdlib>
#include <sstream>

#include "XvfbServer.h"

namespace ozr::testing {
namespace {

// The reader waits 30 s for the window; this leaves it time to read a tree after that.
constexpr int kReaderLimitSeconds = 60;

// Single-quoted for the shell; the texts given here hold no single quote.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The verb carries its arguments with it, already quoted by the caller.
std::string Reader(const std::string& verb) {
  return std::string("/usr/bin/python3 ") + Quoted(OZR_ACCESSIBILITY_TREE_SCRIPT) + " " + verb;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline yields no part after a final separator, so the empty last field is added here. An
  // unfocused line such as "0\tframe\tMain\t\t\t" gives five parts in the loop and its sixth here;
  // without it the caller would drop the line.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

}  // namespace

std::vector<Accessible> ReadAccessibilityTree(const std::string& title) {
  std::vector<Accessible> tree;
  std::istringstream lines(ShellOutput(Reader("dump " + Quoted(title)), kReaderLimitSeconds));
  for (std::string line; std::getline(lines, line);) {
    // depth, role, name, value, actions, focused
    const std::vector<std::string> fields = Split(line, '\t');
    // Passes over whatever is not a record, such as a message from the reader.
    if (fields.size() != 6) continue;
    Accessible accessible;
    accessible.depth = std::atoi(fields[0].c_str());
    accessible.role = fields[1];
    accessible.name = fields[2];
    // An empty field leaves the value unset, which keeps "has no value" apart from a value of 0.
    if (!fields[3].empty()) accessible.value = std::strtod(fields[3].c_str(), nullptr);
    if (!fields[4].empty()) accessible.actions = Split(fields[4], ',');
    accessible.focused = fields[5] == "focused";
    tree.push_back(std::move(accessible));
  }
  return tree;
}

// Returns a copy, which stays valid after the tree is gone. In a tree as read, a parent is found
// before a matching child.
std::optional<Accessible> FindAccessible(const std::vector<Accessible>& tree, const std::string& role,
                                         const std::optional<std::string>& name) {
  for (const Accessible& accessible : tree)
    if (accessible.role == role && (!name || accessible.name == *name)) return accessible;
  return std::nullopt;
}

std::string ClickButton(const std::string& title, const std::string& name) {
  return ShellOutput(Reader("press " + Quoted(title) + " " + Quoted(name)), kReaderLimitSeconds);
}

// A focused button at depth 1 comes out as two spaces, then push button "OK" [click] (focused).
std::string Describe(const std::vector<Accessible>& tree) {
  std::string text;
  for (const Accessible& accessible : tree) {
    text += std::string(2 * accessible.depth, ' ') + accessible.role + " \"" + accessible.name + "\"";
    if (accessible.value) text += " value " + std::to_string(*accessible.value);
    for (const std::string& action : accessible.actions) text += " [" + action + "]";
    if (accessible.focused) text += " (focused)";
    text += "\n";
  }
  return text.empty() ? "(no window)\n" : text;
}

}  // namespace ozr::testing
