include(GoogleTest)

# Everything ctest runs. The sanitizer builds build only this (scripts/test): the benchmarks and
# the host app are built, warnings as errors, by the plain build.
add_custom_target(trelis_tests)

# One library per source folder, made of the folder's sources:
#   trelis_add_folder_library(<name> DEPENDS ... PRIVATE_DEPENDS ...)
# Headers are included by their path from the project root ("engine/model.h").
#
# Include shape. A folder library does not hand the whole repository root to those that link it:
# it exports a folder of its own in the build tree that holds a single link to its source folder
# (build/include-roots/camera/camera -> camera/), so "camera/X.h" resolves for its dependents and
# nothing else does. A library's own sources see only their folder and those of the libraries they
# list in DEPENDS (directly or through them), so an include against the dependency direction
# (common including "service/...") fails to compile instead of slipping in. Tests, benchmarks and
# tools see the root, since they reach into internals on purpose.
#
# A host links the `trelis` target (see the root CMakeLists.txt): it sees the public headers under
# include/ ("trelis/<Name>.h") and the platform they are written against, and links the folder
# libraries without their include folders, so no folder library's internal headers reach it.
function(trelis_folder_include_root name out)
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${CMAKE_BINARY_DIR}/include-roots/${name}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT IS_SYMLINK "${root}/${folder}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" SYMBOLIC)
  endif()
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

function(trelis_add_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  trelis_folder_include_root(${name} root)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${root}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE trelis_warnings ${ARG_PRIVATE_DEPENDS})
  else()
    # A folder that has only headers so far still gives its dependents a target.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${root}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# One test program per source folder, made of the *_test.cpp files (and helpers) beside it;
# each test case is registered with ctest.
function(trelis_add_folder_test name)
  cmake_parse_arguments(ARG "STOPS_BACKGROUND_THREADS" "" "DEPENDS;ENVIRONMENT" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  # Every test program carries the sanitizer suppressions for the system libraries it may load.
  add_executable(${name} ${sources} "${PROJECT_SOURCE_DIR}/tests/support/sanitizer_suppressions.cpp")
  # A program whose code starts queues ends their threads after its last test, before statics go.
  if(ARG_STOPS_BACKGROUND_THREADS)
    target_sources(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/background_threads_environment.cpp")
  endif()
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main trelis_warnings)
  add_dependencies(trelis_tests ${name})
  set(environment "TRELIS_RESOURCE_DIR=${PROJECT_SOURCE_DIR}/resources" ${ARG_ENVIRONMENT})
  # GLib's slice allocator hands a block freed on one thread to another through caches the
  # sanitizers cannot see, so the thread checker takes its reuse for a race in our code (a text's
  # attributes filled in just after Pango made them). Plain malloc is seen. GLib reads the setting
  # before any code of the program runs, so it comes from the test's environment.
  if(TRELIS_SANITIZE)
    list(APPEND environment "G_SLICE=always-malloc")
  endif()
  # ENVIRONMENT is a list: its separators must survive being passed on as one property value
  # through the discovery's three list expansions, each of which takes escaping off.
  string(REPLACE ";" [[\\\\\\\;]] environment "${environment}")
  # Prefixing with the program's name lets a run pick one folder's tests: ctest -R '^engine_tests\.'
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
