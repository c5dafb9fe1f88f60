#pragma once

#include <cstdint>
#include <string>

namespace ozrin {

// A size as the job lines print it, in decimal units: below 1000 bytes the
// count of bytes ("0 bytes", "1 byte", "999 bytes"); from 1000 on, in the
// largest of kB, MB, GB and TB (powers of 1000) that holds at least one, with
// one decimal place below 10 and none from 10 on ("2.2 MB", "21 MB", "999
// kB"), rounded half up. A value that rounds to 1000 of its unit is written in
// the next one ("1.0 MB" for 999,500 bytes); TB is the largest unit.
std::string SizeText(std::uint64_t bytes);

}  // namespace ozrin
