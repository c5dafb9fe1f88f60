# The system calls of the batch host on a POSIX system: the processors the
# process may use, and the signals it watches.
set(OZRIN_BATCH_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Processors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SignalWatcher.cpp
)
