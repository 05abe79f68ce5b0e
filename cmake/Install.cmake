# The installed package: what a host build needs to find_package(trelis) and link trelis::trelis.
#
#   <prefix>/include/trelis/          the public headers of cmake/PublicHeaders.cmake and no other:
#                                     "trelis/<Name>.h" here, the pages and the platform beneath it
#                                     ("screens/...", "platform/ui/view.h")
#   <prefix>/lib/trelis/              the folder libraries (static)
#   <prefix>/lib/trelis/ncnn/         the build of ncnn the libraries were compiled against (the
#                                     engine's network library, static, with its headers and
#                                     package files and licence), found relative to the package
#                                     configuration
#   <prefix>/lib/cmake/trelis/        the package configuration and version files
#   <prefix>/share/trelis/resources/  the resource bundle, where the component looks beside a
#                                     program installed in <prefix>/bin (and trelis_RESOURCE_DIR)
include(CMakePackageConfigHelpers)

# In link order: each library before the ones it uses.
set(TRELIS_INSTALLED_LIBRARIES screens camera service common engine
  platform_media platform_ui platform_net platform_graphics platform_foundation)
set(TRELIS_INSTALL_LIBDIR "lib/trelis")
set(TRELIS_INSTALL_INCLUDEDIR "include")
set(TRELIS_INSTALL_CONFIGDIR "lib/cmake/trelis")
set(TRELIS_INSTALL_RESOURCEDIR "share/trelis/resources")
set(TRELIS_INSTALL_NCNNDIR "${TRELIS_INSTALL_LIBDIR}/ncnn")

install(TARGETS ${TRELIS_INSTALLED_LIBRARIES} ARCHIVE DESTINATION "${TRELIS_INSTALL_LIBDIR}")
foreach(header IN LISTS TRELIS_PUBLIC_HEADERS)
  trelis_public_header_source(${header} source)
  get_filename_component(folder "${header}" DIRECTORY)
  if(header MATCHES "^trelis/")
    install(FILES "${source}" DESTINATION "${TRELIS_INSTALL_INCLUDEDIR}/${folder}")
  else()
    install(FILES "${source}" DESTINATION "${TRELIS_INSTALL_INCLUDEDIR}/trelis/${folder}")
  endif()
endforeach()
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/" DESTINATION "${TRELIS_INSTALL_RESOURCEDIR}")
# The package carries its ncnn rather than naming the build machine's dependency cache: a prefix
# copied to another machine, or used once that cache is cleared, still configures. ncnn's own
# package files find the library and headers relative to themselves; its pkg-config file names
# absolute paths and stays behind.
install(DIRECTORY "${TRELIS_NCNN_PREFIX}/include/" DESTINATION "${TRELIS_INSTALL_NCNNDIR}/include")
install(DIRECTORY "${TRELIS_NCNN_PREFIX}/lib/" DESTINATION "${TRELIS_INSTALL_NCNNDIR}/lib"
  PATTERN "pkgconfig" EXCLUDE)
install(FILES "${TRELIS_NCNN_PREFIX}/share/licenses/ncnn/LICENSE.txt" DESTINATION "${TRELIS_INSTALL_NCNNDIR}")

# The libraries' file names, in link order, for the configuration file.
set(TRELIS_PACKAGE_LIBRARY_FILES "")
foreach(library IN LISTS TRELIS_INSTALLED_LIBRARIES)
  list(APPEND TRELIS_PACKAGE_LIBRARY_FILES
    "${CMAKE_STATIC_LIBRARY_PREFIX}${library}${CMAKE_STATIC_LIBRARY_SUFFIX}")
endforeach()
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/trelisConfig.cmake.in"
  "${CMAKE_BINARY_DIR}/package/trelisConfig.cmake"
  INSTALL_DESTINATION "${TRELIS_INSTALL_CONFIGDIR}"
  PATH_VARS TRELIS_INSTALL_LIBDIR TRELIS_INSTALL_INCLUDEDIR TRELIS_INSTALL_RESOURCEDIR TRELIS_INSTALL_NCNNDIR)
write_basic_package_version_file("${CMAKE_BINARY_DIR}/package/trelisConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMinorVersion)
install(FILES "${CMAKE_BINARY_DIR}/package/trelisConfig.cmake" "${CMAKE_BINARY_DIR}/package/trelisConfigVersion.cmake"
  DESTINATION "${TRELIS_INSTALL_CONFIGDIR}")
