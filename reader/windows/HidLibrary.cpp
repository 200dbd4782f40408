#include "reader/HidLibrary.h"

#include "reader/HidLink.h"
#include "reader/windows/HidEntryPoints.h"
#include "reader/windows/PlatformCalls.h"

#include <cstring>
#include <string>

namespace reader {

std::unique_ptr<SharedLibrary> HidLibrary;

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
    HidEntryPoints = {};
    // The system's own HID.DLL: a file of that name in the current folder or beside the program
    // is never loaded in its place.
    const std::wstring name(file, file + std::strlen(file));
    const HMODULE module =
        PlatformCalls.LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        return nullptr;
    }
    auto library = std::make_unique<SharedLibrary>(module);

    // Looked up in this order, each by its member's own name; a name the library lacks leaves its
    // entry null.
#define VELTRANE_BIND_HID(name)                                                                    \
    HidEntryPoints.name = reinterpret_cast<decltype(HidEntryPoints.name)>(library->symbol(#name))
    VELTRANE_BIND_HID(HidD_GetHidGuid);
    VELTRANE_BIND_HID(HidD_GetAttributes);
    VELTRANE_BIND_HID(HidD_GetPreparsedData);
    VELTRANE_BIND_HID(HidD_FreePreparsedData);
    VELTRANE_BIND_HID(HidD_FlushQueue);
    VELTRANE_BIND_HID(HidP_GetCaps);
    VELTRANE_BIND_HID(HidD_GetConfiguration);
    VELTRANE_BIND_HID(HidD_SetConfiguration);
    VELTRANE_BIND_HID(HidD_GetFeature);
    VELTRANE_BIND_HID(HidD_SetFeature);
    VELTRANE_BIND_HID(HidD_GetNumInputBuffers);
    VELTRANE_BIND_HID(HidD_SetNumInputBuffers);
    VELTRANE_BIND_HID(HidD_GetPhysicalDescriptor);
    VELTRANE_BIND_HID(HidD_GetManufacturerString);
    VELTRANE_BIND_HID(HidD_GetProductString);
    VELTRANE_BIND_HID(HidD_GetIndexedString);
    VELTRANE_BIND_HID(HidD_GetSerialNumberString);
    VELTRANE_BIND_HID(HidP_GetValueCaps);
    VELTRANE_BIND_HID(HidP_GetSpecificValueCaps);
    VELTRANE_BIND_HID(HidP_GetUsages);
    VELTRANE_BIND_HID(HidP_SetUsageValueArray);
    VELTRANE_BIND_HID(HidP_GetUsageValue);
    VELTRANE_BIND_HID(HidP_GetUsageValueArray);
#undef VELTRANE_BIND_HID

    return library;
}

void ReleaseHidLibrary() {
    // The open reader is closed, and its preparsed data given back, while the library that
    // owns the preparsed data is still loaded.
    link::close();
    HidEntryPoints = {};
    HidLibrary.reset();
}

} // namespace reader
