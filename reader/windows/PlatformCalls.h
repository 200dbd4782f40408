#pragma once

// The system calls of the Windows link, made through a table so that tests can stand a
// simulated bus behind them, as the simulated library does for hidapi on Linux. The table
// starts out with the system's own functions.

#include "reader/windows/Win32.h"

#include <cstddef>
#include <cstdlib>

namespace reader {

struct PlatformCallTable {
    // Loading HID.DLL and looking up its functions.
    decltype(&::LoadLibraryExW) LoadLibraryExW = &::LoadLibraryExW;
    decltype(&::GetProcAddress) GetProcAddress = &::GetProcAddress;
    decltype(&::FreeLibrary) FreeLibrary = &::FreeLibrary;

    // The present HID interfaces and their device paths.
    decltype(&::SetupDiGetClassDevsA) SetupDiGetClassDevsA = &::SetupDiGetClassDevsA;
    decltype(&::SetupDiEnumDeviceInterfaces) SetupDiEnumDeviceInterfaces =
        &::SetupDiEnumDeviceInterfaces;
    decltype(&::SetupDiGetDeviceInterfaceDetailA) SetupDiGetDeviceInterfaceDetailA =
        &::SetupDiGetDeviceInterfaceDetailA;
    decltype(&::SetupDiDestroyDeviceInfoList) SetupDiDestroyDeviceInfoList =
        &::SetupDiDestroyDeviceInfoList;

    // The devices themselves.
    decltype(&::CreateFileA) CreateFileA = &::CreateFileA;
    decltype(&::CloseHandle) CloseHandle = &::CloseHandle;
    decltype(&::GetLastError) GetLastError = &::GetLastError;

    // The interface-detail buffers, whose size only the system knows.
    void* (*allocate)(std::size_t size) = [](std::size_t size) {
        return std::malloc(size);
    };
    void (*release)(void* buffer) = [](void* buffer) {
        std::free(buffer);
    };
};

// The process-wide table; a test fills it with its simulated bus and restores it afterwards.
extern PlatformCallTable PlatformCalls;

} // namespace reader
