#include "../ProcessBarrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace TRN::platform {
namespace {

long Membarrier(int command) noexcept { return ::syscall(SYS_membarrier, command, 0, 0); }

}  // namespace

bool EnableProcessWideBarrier() noexcept {
  // Unavailable on old kernels, and where a sandbox refuses the call.
  return Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

void ProcessWideBarrier() noexcept {
  // Cannot fail once registered (the command was checked then).
  Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
}

}  // namespace TRN::platform
