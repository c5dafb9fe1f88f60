#pragma once

#include <chrono>
#include <functional>

namespace ozr::testing {

// How long a test waits for anything a loaded machine may be slow at.
inline constexpr std::chrono::seconds kPatience{30};

// Polls condition every 10 ms until it holds, at most `patience`; whether it
// came to hold.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience);

}  // namespace ozr::testing
