# The hardening Debian builds its packages with, for every build of every target. Each flag is
# checked first, so that a compiler or target without it (clang, a cross build to Windows, a
# processor family without CET) still builds.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

set(hardening_flags -fstack-protector-strong -fcf-protection)
# Windows probes every stack page itself, and MinGW's GCC 12 fails on the option.
if(NOT WIN32)
  list(APPEND hardening_flags -fstack-clash-protection)
endif()
foreach(flag ${hardening_flags})
  string(MAKE_C_IDENTIFIER "VELTRANE_HAS${flag}" have_flag)
  check_cxx_compiler_flag(${flag} ${have_flag})
  if(${have_flag})
    # At the link too: where the C library has no stack protector runtime (MinGW), the compiler
    # driver adds libssp only when it sees the flag there.
    add_compile_options(${flag})
    add_link_options(${flag})
  endif()
endforeach()

# Checked glibc calls need optimisation, so they are on only in the optimised build types. Left
# out where the caller chose a level already, and under the sanitizers, whose own checks of the
# same calls the checked variants would bypass.
if(NOT VELTRANE_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  set(fortify -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  set(CMAKE_REQUIRED_FLAGS "-O2 ${fortify} -Werror")
  string(REPLACE ";" " " CMAKE_REQUIRED_FLAGS "${CMAKE_REQUIRED_FLAGS}")
  check_cxx_source_compiles([[
    #include <cstring>
    int main(int argc, char** argv) {
        char name[8] = {};
        std::strncpy(name, argv[0], sizeof name - 1);
        return name[0] + argc;
    }]] VELTRANE_HAS_FORTIFY_SOURCE)
  unset(CMAKE_REQUIRED_FLAGS)
  if(VELTRANE_HAS_FORTIFY_SOURCE)
    add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${fortify}>")
  endif()
endif()

# Relocations read-only after start-up and bound at once: ELF only.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" VELTRANE_HAS_RELRO_NOW)
  if(VELTRANE_HAS_RELRO_NOW)
    add_link_options("LINKER:-z,relro,-z,now")
  endif()
endif()
