# Debian 12 packages only; scripts/setup installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
if(EMSCRIPTEN)
  # The browser build needs none of the native libraries: the page is its
  # window and its sound card (src/host/web).
  return()
endif()
find_package(PNG REQUIRED)
find_package(SDL2 REQUIRED)
pkg_check_modules(OPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
# libsdl2-dev brings it; without it the window takes a window manager for granted.
pkg_check_modules(X11 IMPORTED_TARGET x11)

# The tests and the benchmarks are built when their libraries are there:
# scripts/test installs them, scripts/run (the viewer alone) does not.
if(DOVREL_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    message(STATUS "googletest is missing (scripts/test installs it): the tests are not built")
    set(DOVREL_TESTS OFF)
  endif()
endif()
if(DOVREL_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark is missing (scripts/test installs it): the benchmarks are not built")
    set(DOVREL_BENCH OFF)
  endif()
endif()

# StormLib is an independent implementation of the compression format, used
# only by tests and benchmarks to cross-check ours; never linked into dovrel.
find_library(STORM_LIBRARY NAMES storm)
find_path(STORM_INCLUDE_DIR NAMES StormLib.h)
if(STORM_LIBRARY AND STORM_INCLUDE_DIR)
  add_library(storm_crosscheck INTERFACE)
  target_link_libraries(storm_crosscheck INTERFACE ${STORM_LIBRARY})
  target_include_directories(storm_crosscheck SYSTEM INTERFACE ${STORM_INCLUDE_DIR})
  # The declarations of its entry points, which its header leaves out.
  target_include_directories(storm_crosscheck INTERFACE ${CMAKE_CURRENT_LIST_DIR}/storm)
endif()
