#pragma once

// The HID support library that the platform's link (HidLink.h) loads at run time. Declared here
// for every platform; reader/hidapi/ defines it for hidapi, reader/windows/ for HID.DLL.

#include <memory>

namespace reader {

#ifdef _WIN32
// The system's own HID support, loaded from the system folder only.
inline constexpr const char* HidLibraryFile = "HID.DLL";
#else
// The library the link loads: hidapi's hidraw backend by its soname, so that the dynamic
// loader's normal search applies.
inline constexpr const char* HidLibraryFile = "libhidapi-hidraw.so.0";
#endif

// Owns one loaded library; unloads it on destruction.
class SharedLibrary {
public:
    // The library in file, or null when it cannot be loaded. On Windows only the system
    // folder is searched.
    static std::unique_ptr<SharedLibrary> open(const char* file);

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

// Loads the library and binds the link's table of its functions, each by its name (a missing
// name leaves its entry unbound, and the call it stands for fails). Returns null, with every entry
// unbound, when the file cannot be loaded.
std::unique_ptr<SharedLibrary> LoadHidLibrary(const char* file = HidLibraryFile);

// Closes the open reader, runs the library's own clean-up (where it has one), then releases the
// library. Entry points and the reader handle are forgotten with it, so nothing can call into an
// unloaded library.
void ReleaseHidLibrary();

// Keeps the HID library loaded for as long as it lives: the lifetime that the window gets from
// its create and close events, for a front end without them. One at a time per process.
class ScopedHidLibrary {
public:
    // Loads file into HidLibrary; throws std::logic_error when a library is loaded already.
    explicit ScopedHidLibrary(const char* file = HidLibraryFile);
    ~ScopedHidLibrary(); // ReleaseHidLibrary
    ScopedHidLibrary(const ScopedHidLibrary&) = delete;
    ScopedHidLibrary& operator=(const ScopedHidLibrary&) = delete;

    // False when the file could not be loaded: every command then fails with NotSent.
    bool loaded() const;
};

} // namespace reader
