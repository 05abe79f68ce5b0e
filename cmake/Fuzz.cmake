# TRELIS_FUZZ=ON -> libFuzzer targets (fuzz/) with AddressSanitizer and UndefinedBehaviorSanitizer.
# Needs clang (configure with CC=clang CXX=clang++); scripts/fuzz sets up such a build.
option(TRELIS_FUZZ "Build the libFuzzer targets instead of the tests" OFF)

if(TRELIS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TRELIS_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  if(NOT TRELIS_SANITIZE STREQUAL "")
    message(FATAL_ERROR "TRELIS_FUZZ brings its own sanitizers; leave TRELIS_SANITIZE empty")
  endif()
  # Every library is instrumented for coverage; only the targets link libFuzzer's main. No vptr
  # check, for the same reason as the address build (json11 exports no type information).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Line tables only, enough for file:line in a crash's stack (see cmake/Sanitizers.cmake).
  add_compile_options(-g1)
endif()
