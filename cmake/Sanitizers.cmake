# TRELIS_SANITIZE=address  -> AddressSanitizer + UndefinedBehaviorSanitizer
# TRELIS_SANITIZE=thread   -> ThreadSanitizer
set(TRELIS_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")

if(TRELIS_SANITIZE STREQUAL "address")
  # No vptr check: json11's shared library exports no type information, so every json11 value's
  # control block looks like an object with an invalid vptr to it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(TRELIS_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TRELIS_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TRELIS_SANITIZE must be empty, address or thread")
endif()
if(NOT TRELIS_SANITIZE STREQUAL "")
  # Line tables and function names are all a sanitizer report's stack needs (file:line per frame);
  # full debug information would cost a large part of the compile. Comes after the build type's -g,
  # so it wins.
  add_compile_options(-g1)
endif()
