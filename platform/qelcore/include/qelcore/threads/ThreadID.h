#pragma once

#include <cstdint>

#include <qelcore/Export.h>

namespace qelcore::threads {

// The operating system's identifier of the calling thread (on Linux the
// kernel's thread id, as ps and /proc show it). Unique among the live threads
// of the system.
QELCORE_API std::uint32_t GetCurrentThreadID() noexcept;

}  // namespace qelcore::threads
