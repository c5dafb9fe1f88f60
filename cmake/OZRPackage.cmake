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
configure_file(${CMAKE_CURRENT_LIST_DIR}/ozrfoundation.pc.in ${PROJECT_BINARY_DIR}/ozrfoundation.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ozrfoundation.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
