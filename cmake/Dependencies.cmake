# Source-built dependencies live in the cache prefix that scripts/setup fills.
set(TRELIS_NCNN_VERSION 1.0.20261020)
if(DEFINED ENV{DEPS_PREFIX})
  set(_deps_default "$ENV{DEPS_PREFIX}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_deps_default "$ENV{XDG_CACHE_HOME}/doccapture-deps")
else()
  set(_deps_default "$ENV{HOME}/.cache/doccapture-deps")
endif()
set(TRELIS_DEPS_PREFIX "${_deps_default}" CACHE PATH "Prefix of the source-built dependencies")
# Both builds of ncnn run every layer on the calling thread (no OpenMP); the thread-checked build
# links the one that was itself built with the thread checker, so the checker sees every access the
# engine makes through it. scripts/setup makes both, under these names.
if(TRELIS_SANITIZE STREQUAL "thread")
  set(TRELIS_NCNN_PREFIX "${TRELIS_DEPS_PREFIX}/ncnn-${TRELIS_NCNN_VERSION}-tsan")
else()
  set(TRELIS_NCNN_PREFIX "${TRELIS_DEPS_PREFIX}/ncnn-${TRELIS_NCNN_VERSION}-serial")
endif()
# Only this prefix is searched, so a build can never pick up the other variant.
set(ncnn_DIR "${TRELIS_NCNN_PREFIX}/lib/cmake/ncnn" CACHE PATH "ncnn package folder" FORCE)

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(ncnn CONFIG REQUIRED NO_DEFAULT_PATH PATHS "${TRELIS_NCNN_PREFIX}")
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(json11 CONFIG REQUIRED)   # target: json11
find_package(CURL REQUIRED)            # target: CURL::libcurl
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
find_path(LIBYUV_INCLUDE_DIR libyuv.h REQUIRED)
find_library(LIBYUV_LIBRARY yuv REQUIRED)
add_library(trelis_libyuv INTERFACE)
target_include_directories(trelis_libyuv SYSTEM INTERFACE "${LIBYUV_INCLUDE_DIR}")
target_link_libraries(trelis_libyuv INTERFACE "${LIBYUV_LIBRARY}")
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)   # the tests' fake service
# Debian ships cpp-httplib compiled: link its library and build with the options it was built with.
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(trelis_httplib INTERFACE)
target_include_directories(trelis_httplib SYSTEM INTERFACE "${HTTPLIB_INCLUDE_DIR}")
target_link_libraries(trelis_httplib INTERFACE PkgConfig::CPPHTTPLIB Threads::Threads)
