# The system calls of qelcore on a POSIX system: the definitions of the
# operating-system seam (qelcore/os), the environment and the account
# database, the thread id.
set(QELCORE_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlatformFileSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadID.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os/FileHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os/Files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os/LocalTime.cpp
)
