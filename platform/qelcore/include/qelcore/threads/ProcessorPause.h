#pragma once

#include <thread>

namespace qelcore::threads {

// Tells the processor that the calling thread waits in a spin loop, between
// two looks at what it waits for: on x86 the pause instruction (which spares
// the memory order machinery and the core's sibling thread), on ARM the
// yield hint; elsewhere the thread yields to the scheduler. Any thread;
// takes well under a microsecond on x86 and ARM, a system call elsewhere.
inline void PauseProcessor() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield" ::: "memory");
#else
  std::this_thread::yield();
#endif
}

}  // namespace qelcore::threads
