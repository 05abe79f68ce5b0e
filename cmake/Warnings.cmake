option(TRELIS_WERROR "Treat compiler warnings as errors" OFF)
# clang only: check every GUARDED_BY / REQUIRES annotation (see platform/foundation/thread_annotations.h).
option(TRELIS_THREAD_SAFETY "Compile with clang's lock analysis (-Wthread-safety)" OFF)

add_library(trelis_warnings INTERFACE)
target_compile_options(trelis_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  -Wnull-dereference -Wimplicit-fallthrough
  $<$<BOOL:${TRELIS_WERROR}>:-Werror>)

if(TRELIS_THREAD_SAFETY)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TRELIS_THREAD_SAFETY needs clang (scripts/check-thread-safety sets it up)")
  endif()
  # The benchmarks wrap ncnn functions by their mangled names (linker --wrap), which needs C
  # linkage on functions that return C++ types: deliberate, so clang's warning about it is off.
  target_compile_options(trelis_warnings INTERFACE -Wthread-safety -Wno-return-type-c-linkage)
endif()
