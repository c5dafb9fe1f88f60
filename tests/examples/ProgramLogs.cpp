/*
 * Finds a labelled value in captured program output and decodes a UTF-16 log into UTF-8 lines for
 * tests to compare.
 */
#include "ProgramLogs.h"

#include <cstring>
#include <regex>

#include <FileBytes.h>
#include <qelcore/utility/Unicode.h>

namespace ozr::testing {

std::string PrintedValue(const std::string& out, const std::string& label) {
  std::smatch match;
  // The label is used as a regular expression, so its special characters keep their regex meaning;
  // the first match wins.
  if (!std::regex_search(out, match, std::regex(label + " *([^\n]*)"))) return {};
  return match[1];
}

std::vector<std::string> LogLines(const std::filesystem::path& log) {
  const std::string bytes = ReadFileBytes(log);
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  if (!text.empty() && text.front() == u'\xFEFF') text.erase(0, 1);
  const qelcore::UTF8String utf8 = qelcore::utility::UTF16ToUTF8(text);
  const std::string all(utf8.data(), utf8.size());
  std::vector<std::string> lines;
  // "a\r\nb\r\nc" gives "b" and "c": text before the first CR LF is left out.
  for (std::size_t start = 0; (start = all.find("\r\n", start)) != std::string::npos;) {
    start += 2;
    const std::size_t end = all.find("\r\n", start);
    lines.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
  }
  return lines;
}

}  // namespace ozr::testing
