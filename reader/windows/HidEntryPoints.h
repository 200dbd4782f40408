#pragma once

#include "reader/windows/Win32.h"

namespace reader {

// The functions of HID.DLL, looked up by name at run time in this order. An entry that the
// library does not export stays null and is never called: its call counts as a failure, or is
// left out where its result does not matter. Seven are called; the others are looked up only.
struct HidFunctionTable {
    decltype(&::HidD_GetHidGuid) HidD_GetHidGuid = nullptr;
    decltype(&::HidD_GetAttributes) HidD_GetAttributes = nullptr;
    decltype(&::HidD_GetPreparsedData) HidD_GetPreparsedData = nullptr;
    decltype(&::HidD_FreePreparsedData) HidD_FreePreparsedData = nullptr;
    decltype(&::HidD_FlushQueue) HidD_FlushQueue = nullptr;
    decltype(&::HidP_GetCaps) HidP_GetCaps = nullptr;
    decltype(&::HidD_GetConfiguration) HidD_GetConfiguration = nullptr;
    decltype(&::HidD_SetConfiguration) HidD_SetConfiguration = nullptr;
    decltype(&::HidD_GetFeature) HidD_GetFeature = nullptr;
    decltype(&::HidD_SetFeature) HidD_SetFeature = nullptr;
    decltype(&::HidD_GetNumInputBuffers) HidD_GetNumInputBuffers = nullptr;
    decltype(&::HidD_SetNumInputBuffers) HidD_SetNumInputBuffers = nullptr;
    decltype(&::HidD_GetPhysicalDescriptor) HidD_GetPhysicalDescriptor = nullptr;
    decltype(&::HidD_GetManufacturerString) HidD_GetManufacturerString = nullptr;
    decltype(&::HidD_GetProductString) HidD_GetProductString = nullptr;
    decltype(&::HidD_GetIndexedString) HidD_GetIndexedString = nullptr;
    decltype(&::HidD_GetSerialNumberString) HidD_GetSerialNumberString = nullptr;
    decltype(&::HidP_GetValueCaps) HidP_GetValueCaps = nullptr;
    decltype(&::HidP_GetSpecificValueCaps) HidP_GetSpecificValueCaps = nullptr;
    decltype(&::HidP_GetUsages) HidP_GetUsages = nullptr;
    decltype(&::HidP_SetUsageValueArray) HidP_SetUsageValueArray = nullptr;
    decltype(&::HidP_GetUsageValue) HidP_GetUsageValue = nullptr;
    decltype(&::HidP_GetUsageValueArray) HidP_GetUsageValueArray = nullptr;

    // Each entry with its own name, in the order they are looked up (LibraryLoader.h).
    template <typename Visit> void forEachEntry(Visit&& visit) {
#define VELTRANE_HID_ENTRY(name) visit(#name, name)
        VELTRANE_HID_ENTRY(HidD_GetHidGuid);
        VELTRANE_HID_ENTRY(HidD_GetAttributes);
        VELTRANE_HID_ENTRY(HidD_GetPreparsedData);
        VELTRANE_HID_ENTRY(HidD_FreePreparsedData);
        VELTRANE_HID_ENTRY(HidD_FlushQueue);
        VELTRANE_HID_ENTRY(HidP_GetCaps);
        VELTRANE_HID_ENTRY(HidD_GetConfiguration);
        VELTRANE_HID_ENTRY(HidD_SetConfiguration);
        VELTRANE_HID_ENTRY(HidD_GetFeature);
        VELTRANE_HID_ENTRY(HidD_SetFeature);
        VELTRANE_HID_ENTRY(HidD_GetNumInputBuffers);
        VELTRANE_HID_ENTRY(HidD_SetNumInputBuffers);
        VELTRANE_HID_ENTRY(HidD_GetPhysicalDescriptor);
        VELTRANE_HID_ENTRY(HidD_GetManufacturerString);
        VELTRANE_HID_ENTRY(HidD_GetProductString);
        VELTRANE_HID_ENTRY(HidD_GetIndexedString);
        VELTRANE_HID_ENTRY(HidD_GetSerialNumberString);
        VELTRANE_HID_ENTRY(HidP_GetValueCaps);
        VELTRANE_HID_ENTRY(HidP_GetSpecificValueCaps);
        VELTRANE_HID_ENTRY(HidP_GetUsages);
        VELTRANE_HID_ENTRY(HidP_SetUsageValueArray);
        VELTRANE_HID_ENTRY(HidP_GetUsageValue);
        VELTRANE_HID_ENTRY(HidP_GetUsageValueArray);
#undef VELTRANE_HID_ENTRY
    }
};

// The process-wide table; filled by LoadHidLibrary.
extern HidFunctionTable HidEntryPoints;

} // namespace reader
