include_guard(GLOBAL)
include(GenerateExportHeader)

# ozr_add_library(<target> ALIAS <ns::name> EXPORT_MACRO <MACRO> EXPORT_HEADER <dir/Export.h>
#                 SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
#
# A shared library with hidden visibility, its own export macro (generated into
# <build>/include/<EXPORT_HEADER>), public headers under include/, private ones
# under src/, a version and a soname, installed into the OZRFoundation package
# as OZR::<name> when OZR_INSTALL is on.
function(ozr_add_library target)
  cmake_parse_arguments(ARG "" "ALIAS;EXPORT_MACRO;EXPORT_HEADER" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  add_library(${ARG_ALIAS} ALIAS ${target})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/include)
  generate_export_header(${target}
    EXPORT_MACRO_NAME ${ARG_EXPORT_MACRO}
    EXPORT_FILE_NAME ${generated}/${ARG_EXPORT_HEADER})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${generated}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # Private headers (platform functions, internal helpers) live beside the sources.
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_features(${target} PUBLIC cxx_std_20)
  string(REGEX REPLACE "^.*::" "" export_name ${ARG_ALIAS})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${export_name}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    # Installed libraries find one another beside themselves.
    INSTALL_RPATH "\$ORIGIN"
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  # Calls between a library's own exported functions go to them directly (they
  # are not meant to be replaced from outside), and calls into other libraries
  # through the GOT without a PLT stub: a message to the progress dialog makes
  # several of both.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -fno-semantic-interposition -fno-plt)
  # The allocators release blocks with the sized operator delete, which clang
  # 14 declares only when asked.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:-fsized-deallocation>)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})

  if(OZR_INSTALL)
    install(TARGETS ${target} EXPORT OZRFoundationTargets
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ ${generated}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()
endfunction()
