#include "reader/HidLibrary.h"

#include "reader/BoundCall.h"
#include "reader/HidLink.h"
#include "reader/LibraryLoader.h"
#include "reader/hidapi/HidEntryPoints.h"
#include "reader/hidapi/ReaderHandle.h"

#include <dlfcn.h>

namespace reader {

std::unique_ptr<SharedLibrary> HidLibrary;

// The main thread's is closed at exit before any object of static duration ends, so while its
// library is still loaded.
thread_local UniqueHandle<hid_device*, HidDeviceTraits> OwnedReaderHandle;
thread_local hid_device* const& ReaderHandle = OwnedReaderHandle.ref();

void HidDeviceTraits::close(hid_device* device) {
    static_cast<void>(callBound(HidEntryPoints.hid_close, device));
}

std::unique_ptr<SharedLibrary> SharedLibrary::open(const char* file) {
    void* const handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr ? std::make_unique<SharedLibrary>(handle) : nullptr;
}

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

void* SharedLibrary::symbol(const char* name) const {
    return dlsym(handle_, name);
}

std::unique_ptr<SharedLibrary> LoadHidLibrary(const char* file) {
    return loadLibrary(file, HidEntryPoints);
}

void ReleaseHidLibrary() {
    // The open reader is closed while the library that owns its handle is still there, and
    // before hid_exit tears hidapi down.
    link::close();
    static_cast<void>(callBound(HidEntryPoints.hid_exit));
    HidEntryPoints = {};
    HidLibrary.reset();
}

} // namespace reader
