# The system calls of qelui on a POSIX system: the module an address lies in,
# and the terminal (its modes, size and signals).
set(QELUI_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ModuleHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Terminal.cpp
)
