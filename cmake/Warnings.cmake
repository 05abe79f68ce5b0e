option(TRELIS_WERROR "Treat compiler warnings as errors" OFF)

add_library(trelis_warnings INTERFACE)
target_compile_options(trelis_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  -Wnull-dereference -Wimplicit-fallthrough
  $<$<BOOL:${TRELIS_WERROR}>:-Werror>)
