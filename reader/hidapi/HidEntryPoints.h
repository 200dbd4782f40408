#pragma once

#include <hidapi/hidapi.h> // types and prototypes only; the library is loaded at run time

namespace reader {

// The hidapi functions the tool calls, looked up by name at run time. An entry that the
// library does not export stays null and is never called (BoundCall.h): its call counts as a
// failure.
struct HidFunctionTable {
    decltype(&::hid_exit) hid_exit = nullptr;
    decltype(&::hid_enumerate) hid_enumerate = nullptr;
    decltype(&::hid_free_enumeration) hid_free_enumeration = nullptr;
    decltype(&::hid_open_path) hid_open_path = nullptr;
    decltype(&::hid_close) hid_close = nullptr;
    decltype(&::hid_get_device_info) hid_get_device_info = nullptr;
    decltype(&::hid_send_feature_report) hid_send_feature_report = nullptr;
    decltype(&::hid_get_feature_report) hid_get_feature_report = nullptr;
    decltype(&::hid_error) hid_error = nullptr;

    // Each entry with its own name, for the loader (LibraryLoader.h).
    template <typename Visit> void forEachEntry(Visit&& visit) {
#define VELTRANE_HID_ENTRY(name) visit(#name, name)
        VELTRANE_HID_ENTRY(hid_exit);
        VELTRANE_HID_ENTRY(hid_enumerate);
        VELTRANE_HID_ENTRY(hid_free_enumeration);
        VELTRANE_HID_ENTRY(hid_open_path);
        VELTRANE_HID_ENTRY(hid_close);
        VELTRANE_HID_ENTRY(hid_get_device_info);
        VELTRANE_HID_ENTRY(hid_send_feature_report);
        VELTRANE_HID_ENTRY(hid_get_feature_report);
        VELTRANE_HID_ENTRY(hid_error);
#undef VELTRANE_HID_ENTRY
    }
};

// The process-wide table; filled by LoadHidLibrary, or by a test with an in-process fake.
extern HidFunctionTable HidEntryPoints;

} // namespace reader
