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
};

// The process-wide table; filled by LoadHidLibrary.
extern HidFunctionTable HidEntryPoints;

} // namespace reader
