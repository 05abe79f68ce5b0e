# How an example host is built against the component, as a host's build would do it: on its own
# against the installed package (apps/component_example/CMakeLists.txt and
# apps/flow_example/CMakeLists.txt), or inside the project's build, where the `trelis` target
# stands in for the package (apps/CMakeLists.txt):
#
#   trelis_example_host(<program> <folder under apps/> <its sources>)
#
# The example includes its own headers and the hosts' shared helpers by their paths in the project
# ("apps/<folder>/...", "apps/common/..."); a folder holding only links to those two keeps the paths
# working without reaching anything else. The helpers' sources are compiled into the program.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

if(NOT TARGET trelis::trelis)
  find_package(trelis 1.2 REQUIRED)
endif()

get_filename_component(TRELIS_EXAMPLE_APPS_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(trelis_example_host program folder)
  set(apps "${TRELIS_EXAMPLE_APPS_DIR}")
  set(own_root "${CMAKE_BINARY_DIR}/include-root")
  file(MAKE_DIRECTORY "${own_root}/apps")
  foreach(linked ${folder} common)
    file(REMOVE "${own_root}/apps/${linked}")
    file(CREATE_LINK "${apps}/${linked}" "${own_root}/apps/${linked}" SYMBOLIC)
  endforeach()
  add_executable(${program} ${ARGN} "${apps}/common/result_json.cpp" "${apps}/common/phone_clock.cpp"
    "${apps}/common/component_log.cpp" "${apps}/common/built_in_service.cpp" "${apps}/common/example_arguments.cpp")
  target_include_directories(${program} PRIVATE "${own_root}")
  target_link_libraries(${program} PRIVATE trelis::trelis)
  if(TARGET trelis_warnings)
    target_link_libraries(${program} PRIVATE trelis_warnings)
  else()
    target_compile_options(${program} PRIVATE -Wall -Wextra -Werror)
  endif()
  target_compile_definitions(${program} PRIVATE
    TRELIS_DEFAULT_RESOURCE_DIR="${trelis_RESOURCE_DIR}"
    TRELIS_EXAMPLE_DEFAULT_OUTPUT_DIR="${CMAKE_BINARY_DIR}/${folder}")
endfunction()
