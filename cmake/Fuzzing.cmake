# The fuzz targets in fuzz/, for clang's libFuzzer. With the option on and clang as the
# compiler, every target is built with libFuzzer's coverage instrumentation, so that the fuzzers
# see the paths taken inside the libraries they call. scripts/fuzz configures such a tree, with
# the sanitizers on as well (VELTRANE_SANITIZE).
option(VELTRANE_BUILD_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

set(VELTRANE_FUZZ OFF)
if(VELTRANE_BUILD_FUZZ)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(VELTRANE_FUZZ ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
  else()
    message(STATUS "Fuzz targets left out: libFuzzer needs clang, not ${CMAKE_CXX_COMPILER_ID}")
  endif()
endif()
