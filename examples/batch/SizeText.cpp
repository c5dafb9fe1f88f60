#include "SizeText.h"

namespace ozrin {

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB"};
  std::uint64_t unit = 1000;
  for (const char* name : kUnits) {
    // Whole numbers of the unit's tenths, rounded half up, in integers so that
    // an edge such as 9,950 bytes rounds alike on every machine.
    const std::uint64_t tenths = (bytes + unit / 20) / (unit / 10);
    if (tenths < 100) return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + name;
    const std::uint64_t whole = (bytes + unit / 2) / unit;
    if (whole < 1000 || name == kUnits[3]) return std::to_string(whole) + " " + name;
    unit *= 1000;
  }
  return {};  // not reached: the largest unit answers
}

}  // namespace ozrin
