/*
 * Returns the kernel's ID of the calling thread; in the main thread it equals the process ID.
 */
#include <qelcore/threads/ThreadID.h>

#include <unistd.h>

namespace qelcore::threads {

std::uint32_t GetCurrentThreadID() noexcept { return static_cast<std::uint32_t>(::gettid()); }

}  // namespace qelcore::threads
