# A build for the sanitizer run: AddressSanitizer (with LeakSanitizer) and UndefinedBehavior-
# Sanitizer on every target, the simulated reader included, so that a library loaded into a test
# shares the runtime the executable brings. Undefined behaviour ends the test it shows in.
option(VELTRANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(VELTRANE_SANITIZE)
  set(sanitize -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_compile_options(${sanitize} -fno-omit-frame-pointer)
  add_link_options(${sanitize})
  # The instrumentation hides from GCC's flow analysis that the standard library's regex sets a
  # value before use; the warning stays on in the other builds.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endif()

# A build for ThreadSanitizer, in a tree of its own (it excludes AddressSanitizer): the tests in
# which veltranectl writes several readers at once, each from a thread of its own, against the
# simulated reader, which is instrumented too.
option(VELTRANE_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)

if(VELTRANE_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
