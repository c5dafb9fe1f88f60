#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ozr::testing {

// The value printed after `label` on a line of a program's output `out`
// ("Error log:" -> its path); empty when no line has it.
std::string PrintedValue(const std::string& out, const std::string& label);

// The lines of a UTF-16LE log as UTF-8, one per element: the text after each
// CR LF (a record's own further lines included).
std::vector<std::string> LogLines(const std::filesystem::path& log);

}  // namespace ozr::testing
