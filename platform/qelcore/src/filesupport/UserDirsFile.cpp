/*
 * Looks up one key by handing the text to a line parser one line at a time and keeping the latest
 * result. The parser cuts each matched piece off the front of its own view, so each test sees just
 * what is left and the caller's text stays as it was. A line that fails a test yields nothing and
 * leaves an earlier result standing.
 */
#include "filesupport/UserDirsFile.h"

#include <qelcore/utility/Unicode.h>

namespace qelcore::filesupport {
namespace {

constexpr std::string_view kBlanks = " \t\r";
constexpr std::string_view kHomeVariable = "$HOME";

void SkipBlanks(std::string_view& text) {
  const std::string_view::size_type start = text.find_first_not_of(kBlanks);
  text.remove_prefix(start == std::string_view::npos ? text.size() : start);
}

bool Consume(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

// The folder that one line assigns to `key`, or nothing.
std::optional<UString> ParseLine(std::string_view line, std::string_view key, const UString& home) {
  SkipBlanks(line);
  // This matches a prefix only; the "=" test below refuses longer keys. For key "A", the line
  // AB="/x" leaves B="/x" and fails there.
  if (!Consume(line, key)) return std::nullopt;
  SkipBlanks(line);
  if (!Consume(line, "=")) return std::nullopt;
  SkipBlanks(line);
  if (!Consume(line, "\"")) return std::nullopt;

  // The size test guards the index after it. "$HOMES/x" fails here and is then refused for not
  // starting with "/".
  const bool relativeToHome = line.starts_with(kHomeVariable) && line.size() > kHomeVariable.size() &&
                              (line[kHomeVariable.size()] == '/' || line[kHomeVariable.size()] == '"');
  if (relativeToHome)
    line.remove_prefix(kHomeVariable.size());
  else if (!line.starts_with('/'))
    return std::nullopt;

  std::string value;
  for (std::string_view::size_type i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      UString folder = relativeToHome ? home : UString();
      folder.append(utility::UTF8ToUTF16(value));
      return folder;
    }
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value.push_back(line[i]);
  }
  return std::nullopt;  // no closing quote
}

}  // namespace

std::optional<UString> FindUserDirEntry(std::string_view fileText, std::string_view key, const UString& home) {
  std::optional<UString> found;
  while (!fileText.empty()) {
    const std::string_view::size_type end = fileText.find('\n');
    const std::string_view line = fileText.substr(0, end);
    // For a last line without a newline, npos + 1 would wrap to 0, remove nothing and loop
    // forever.
    fileText.remove_prefix(end == std::string_view::npos ? fileText.size() : end + 1);
    if (std::optional<UString> folder = ParseLine(line, key, home)) found = std::move(folder);
  }
  return found;
}

}  // namespace qelcore::filesupport
