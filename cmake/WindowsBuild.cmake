# What a Windows build needs besides the toolchain (cmake/mingw-w64-x86_64.cmake). Included by
# the top-level CMakeLists.txt when the target is Windows.

# --- Header-only libraries -------------------------------------------------------------------
# CLI11, toml++ and nlohmann/json come from Debian's packages, whose headers sit in the build
# machine's /usr/include. The compiler for Windows must not see that folder as a whole (its C
# library headers are Linux's), so a folder of links to these three alone stands in for it, and
# small package files under the packages' own names give their own targets, so that
# find_package works as on Linux. A library that is not installed is left out.
set(VELTRANE_HOST_INCLUDE_DIR /usr/include
    CACHE PATH "The build machine's header folder that holds the header-only libraries")
set(headerOnlyDir ${CMAKE_BINARY_DIR}/header-only)
file(REMOVE_RECURSE ${headerOnlyDir})

# package|imported target|header folder
set(headerOnlyLibraries
  "CLI11|CLI11::CLI11|CLI"
  "tomlplusplus|tomlplusplus::tomlplusplus|toml++"
  "nlohmann_json|nlohmann_json::nlohmann_json|nlohmann"
)
foreach(entry IN LISTS headerOnlyLibraries)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 package)
  list(GET entry 1 target)
  list(GET entry 2 folder)
  if(NOT IS_DIRECTORY ${VELTRANE_HOST_INCLUDE_DIR}/${folder})
    continue()
  endif()
  file(MAKE_DIRECTORY ${headerOnlyDir}/include ${headerOnlyDir}/${package})
  file(CREATE_LINK ${VELTRANE_HOST_INCLUDE_DIR}/${folder} ${headerOnlyDir}/include/${folder}
       SYMBOLIC)
  file(WRITE ${headerOnlyDir}/${package}/${package}Config.cmake
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES\n"
    "    INTERFACE_INCLUDE_DIRECTORIES \"${headerOnlyDir}/include\")\n"
    "endif()\n")
  set(${package}_DIR ${headerOnlyDir}/${package} CACHE PATH "" FORCE)
endforeach()

# --- Resources of the programs and the installer ---------------------------------------------
include(WindowsResources)
include(WindowsInstaller)

# --- Tests under Wine ------------------------------------------------------------------------
# Built on Linux, the test programs run under Wine, in a prefix of this build's own that the
# build creates (so that test discovery, which runs when CTest starts, finds it ready).
if(CMAKE_CROSSCOMPILING AND VELTRANE_BUILD_TESTS)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(VELTRANE_WINE wine REQUIRED)
    set(VELTRANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${PROJECT_SOURCE_DIR}/cmake/wine-run ${VELTRANE_WINE_PREFIX})
    add_custom_command(OUTPUT ${VELTRANE_WINE_PREFIX}/system.reg
      COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-run ${VELTRANE_WINE_PREFIX} --init
      COMMENT "Creating the Wine prefix for the tests"
      VERBATIM)
    add_custom_target(wine_prefix ALL DEPENDS ${VELTRANE_WINE_PREFIX}/system.reg)
  endif()
  # Listing a program's tests under Wine is slow; it waits until the tests run.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
