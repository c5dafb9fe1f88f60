include_guard(GLOBAL)
include(CMakePackageConfigHelpers)

# The installed package: find_package(OZRFoundation) gives OZR::foundation and
# the platform targets; pkg-config gives ozrfoundation.
set(OZR_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OZRFoundation)
install(EXPORT OZRFoundationTargets NAMESPACE OZR:: DESTINATION ${OZR_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/OZRFoundationConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OZRFoundationConfig.cmake INSTALL_DESTINATION ${OZR_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OZRFoundationConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OZRFoundationConfig.cmake ${PROJECT_BINARY_DIR}/OZRFoundationConfigVersion.cmake
  DESTINATION ${OZR_PACKAGE_DIR})
# The pkg-config file finds the prefix from its own place (pkg-config's
# pcfiledir), so the installed tree works wherever --prefix put it or it was
# moved to. Folders given as absolute paths stay as they are.
function(ozr_pc_folder variable folder)
  if(IS_ABSOLUTE "${folder}")
    set(${variable} "${folder}" PARENT_SCOPE)
  else()
    set(${variable} "\${prefix}/${folder}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(OZR_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH OZR_PC_UP "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" OZR_PC_UP "${OZR_PC_UP}")
  set(OZR_PC_PREFIX "\${pcfiledir}/${OZR_PC_UP}")
endif()
ozr_pc_folder(OZR_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
ozr_pc_folder(OZR_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/ozrfoundation.pc.in ${PROJECT_BINARY_DIR}/ozrfoundation.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ozrfoundation.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
