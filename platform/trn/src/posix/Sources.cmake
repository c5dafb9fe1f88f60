# The system calls of trn on a POSIX system: the process-wide barrier.
set(TRN_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ProcessBarrier.cpp
)
