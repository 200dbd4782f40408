#pragma once

#include <memory>

namespace reader {

// The soname of hidapi's hidraw backend; the dynamic loader's normal search applies.
inline constexpr const char* HidLibraryFile = "libhidapi-hidraw.so.0";

// Owns one dlopen() handle; dlclose() on destruction.
class SharedLibrary {
public:
    explicit SharedLibrary(void* handle)
        : handle_(handle) {}
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    void* symbol(const char* name) const;

private:
    void* handle_;
};

// The loaded HID support library, or null when it could not be loaded.
extern std::unique_ptr<SharedLibrary> HidLibrary;

// Loads the library and fills HidEntryPoints with every function found by name (a missing
// name leaves its entry null). Returns null, with every entry null, when the file cannot be
// loaded.
std::unique_ptr<SharedLibrary> LoadHidLibrary(const char* file = HidLibraryFile);

// hidapi's own clean-up, then the library is released. Entry points and the reader handle
// are forgotten with it, so nothing can call into an unloaded library.
void ReleaseHidLibrary();

} // namespace reader
