include(GoogleTest)

# Everything ctest runs. The sanitizer builds build only this (scripts/test): the benchmarks and
# the host app are built, warnings as errors, by the plain build.
add_custom_target(trelis_tests)

# One library per source folder, made of the folder's sources:
#   trelis_add_folder_library(<name> DEPENDS ... PRIVATE_DEPENDS ...)
# Headers are included by their path from the project root ("engine/model.h").
function(trelis_add_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE trelis_warnings ${ARG_PRIVATE_DEPENDS})
  else()
    # A folder that has only headers so far still gives its dependents a target.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# One test program per source folder, made of the *_test.cpp files (and helpers) beside it;
# each test case is registered with ctest.
function(trelis_add_folder_test name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;ENVIRONMENT" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  # Every test program carries the sanitizer suppressions for the system libraries it may load.
  add_executable(${name} ${sources} "${PROJECT_SOURCE_DIR}/tests/support/sanitizer_suppressions.cpp")
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main trelis_warnings)
  add_dependencies(trelis_tests ${name})
  # Prefixing with the program's name lets a run pick one folder's tests: ctest -R '^engine_tests\.'
  # ENVIRONMENT is a list; its separators must survive being passed on as one property value.
  set(environment "TRELIS_RESOURCE_DIR=${PROJECT_SOURCE_DIR}/resources" ${ARG_ENVIRONMENT})
  string(REPLACE ";" "\\;" environment "${environment}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}."
    PROPERTIES ENVIRONMENT "${environment}")
endfunction()

function(trelis_add_folder_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark benchmark::benchmark_main trelis_warnings)
endfunction()
