#pragma once

namespace ozrin {

// The processors that the calling thread may run on, as its affinity mask
// says (what `taskset` or a container's processor set leaves a process; the
// threads a process starts inherit it): at least 1. When the mask cannot be
// read (a machine of more processors than the mask holds), every online
// processor. Any thread.
unsigned UsableProcessors();

}  // namespace ozrin
