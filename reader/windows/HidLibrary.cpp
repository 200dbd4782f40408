#include "reader/HidLibrary.h"

#include "reader/BoundCall.h"
#include "reader/HidLink.h"
#include "reader/LibraryLoader.h"
#include "reader/windows/HidEntryPoints.h"
#include "reader/windows/PlatformCalls.h"
#include "reader/windows/ReaderHandle.h"

#include <cstring>
#include <string>

namespace reader {

std::unique_ptr<SharedLibrary> HidLibrary;

// The main thread's are closed at exit before any object of static duration ends, so while HID.DLL
// is still loaded; the handle is closed before the preparsed data.
thread_local UniqueHandle<PHIDP_PREPARSED_DATA, PreparsedDataTraits> OwnedPreparsedData;
thread_local UniqueHandle<HANDLE, DeviceHandleTraits> OwnedReaderHandle;
thread_local const HANDLE& ReaderHandle = OwnedReaderHandle.ref();
thread_local const PHIDP_PREPARSED_DATA& PreparsedData = OwnedPreparsedData.ref();

void DeviceHandleTraits::close(HANDLE device) {
    PlatformCalls.CloseHandle(device);
}

void PreparsedDataTraits::close(PHIDP_PREPARSED_DATA data) {
    static_cast<void>(callBound(HidEntryPoints.HidD_FreePreparsedData, data));
}

// The system's own HID.DLL: a file of that name in the current folder or beside the program is
// never loaded in its place.
std::unique_ptr<SharedLibrary> SharedLibrary::open(const char* file) {
    const std::wstring name(file, file + std::strlen(file));
    const HMODULE module =
        PlatformCalls.LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module != nullptr ? std::make_unique<SharedLibrary>(module) : nullptr;
}

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr) {
        PlatformCalls.FreeLibrary(static_cast<HMODULE>(handle_));
    }
}

void* SharedLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(
        PlatformCalls.GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::unique_ptr<SharedLibrary> LoadHidLibrary(const char* file) {
    return loadLibrary(file, HidEntryPoints);
}

void ReleaseHidLibrary() {
    // The open reader is closed, and its preparsed data given back, while the library that
    // owns the preparsed data is still loaded.
    link::close();
    HidEntryPoints = {};
    HidLibrary.reset();
}

} // namespace reader
