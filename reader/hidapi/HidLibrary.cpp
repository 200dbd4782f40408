#include "reader/HidLibrary.h"

#include "reader/HidLink.h"
#include "reader/hidapi/HidEntryPoints.h"
#include "reader/hidapi/ReaderHandle.h"

#include <dlfcn.h>

namespace reader {

std::unique_ptr<SharedLibrary> HidLibrary;

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

void* SharedLibrary::symbol(const char* name) const {
    return dlsym(handle_, name);
}

std::unique_ptr<SharedLibrary> LoadHidLibrary(const char* file) {
    HidEntryPoints = {};
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return nullptr;
    }
    auto library = std::make_unique<SharedLibrary>(handle);

    // The looked-up name is the member's own name, so the two cannot drift apart. A name the
    // library lacks leaves its entry null.
#define VELTRANE_BIND_HID(name)                                                                    \
    HidEntryPoints.name = reinterpret_cast<decltype(HidEntryPoints.name)>(library->symbol(#name))
    VELTRANE_BIND_HID(hid_exit);
    VELTRANE_BIND_HID(hid_enumerate);
    VELTRANE_BIND_HID(hid_free_enumeration);
    VELTRANE_BIND_HID(hid_open_path);
    VELTRANE_BIND_HID(hid_close);
    VELTRANE_BIND_HID(hid_get_device_info);
    VELTRANE_BIND_HID(hid_send_feature_report);
    VELTRANE_BIND_HID(hid_get_feature_report);
    VELTRANE_BIND_HID(hid_error);
#undef VELTRANE_BIND_HID

    return library;
}

void ReleaseHidLibrary() {
    // The open reader is closed while the library that owns its handle is still there, and
    // before hid_exit tears hidapi down.
    link::close();
    if (HidEntryPoints.hid_exit != nullptr) {
        HidEntryPoints.hid_exit();
    }
    ReaderHandle = nullptr; // already null, unless hid_close was missing
    HidEntryPoints = {};
    HidLibrary.reset();
}

} // namespace reader
