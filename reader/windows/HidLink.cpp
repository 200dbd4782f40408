// The HID link on Windows: the present HID interfaces through SetupAPI, the devices through
// CreateFileA and HID.DLL (HidEntryPoints), every system call through PlatformCalls.

#include "reader/HidLink.h"

#include "reader/BoundCall.h"
#include "reader/WideText.h"
#include "reader/windows/HidEntryPoints.h"
#include "reader/windows/PlatformCalls.h"
#include "reader/windows/ReaderHandle.h"

#include <array>
#include <cstddef>
#include <cwchar>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace reader {

thread_local HIDP_CAPS ReaderCaps{};

namespace {

// HID.DLL's one-byte booleans: only 1 is true. A call into a missing entry failed.
bool succeeded(std::optional<BOOLEAN> result) {
    return result == TRUE;
}

// Owns the device information set of one search, so that it is released on every way out.
class DeviceInfoSet {
public:
    explicit DeviceInfoSet(HDEVINFO set)
        : set_(set) {}
    ~DeviceInfoSet() {
        if (valid()) {
            PlatformCalls.SetupDiDestroyDeviceInfoList(set_);
        }
    }
    DeviceInfoSet(const DeviceInfoSet&) = delete;
    DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;

    bool valid() const { return set_ != INVALID_HANDLE_VALUE; }
    HDEVINFO get() const { return set_; }

private:
    HDEVINFO set_;
};

struct ReleaseDetail {
    void operator()(SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail) const {
        PlatformCalls.release(detail);
    }
};

// One interface's detail, holding its device path, in a buffer of the size the system asked for.
using InterfaceDetail = std::unique_ptr<SP_DEVICE_INTERFACE_DETAIL_DATA_A, ReleaseDetail>;

// The detail of the interface, or null when it cannot be had and the interface is skipped.
InterfaceDetail readDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& deviceInterface) {
    DWORD size = 0;
    if (PlatformCalls.SetupDiGetDeviceInterfaceDetailA(set, &deviceInterface, nullptr, 0, &size,
                                                       nullptr) ||
        PlatformCalls.GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return nullptr;
    }
    // The size field and at least the path's terminating zero must fit in what is allocated.
    if (size <= offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath)) {
        return nullptr;
    }
    InterfaceDetail detail(
        static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(PlatformCalls.allocate(size)));
    if (!detail) {
        return nullptr;
    }
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A); // the fixed part, not the buffer
    if (!PlatformCalls.SetupDiGetDeviceInterfaceDetailA(set, &deviceInterface, detail.get(), size,
                                                        nullptr, nullptr)) {
        return nullptr;
    }
    return detail;
}

// Hands the detail of each present HID interface, in the system's order, to visit, which takes
// the buffer over and returns true to end the walk. An interface whose detail cannot be read is
// skipped; a failed enumeration ends the walk.
template <typename Visit> void walkHidInterfaces(Visit visit) {
    GUID hidGuid{};
    if (!callBound(HidEntryPoints.HidD_GetHidGuid, &hidGuid)) {
        return;
    }
    const DeviceInfoSet set(PlatformCalls.SetupDiGetClassDevsA(
        &hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!set.valid()) {
        return;
    }
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA deviceInterface{};
        deviceInterface.cbSize = sizeof deviceInterface;
        // The end of the list and a failure look alike: either ends the walk.
        if (!PlatformCalls.SetupDiEnumDeviceInterfaces(set.get(), nullptr, &hidGuid, index,
                                                       &deviceInterface)) {
            return;
        }
        InterfaceDetail detail = readDetail(set.get(), deviceInterface);
        if (detail && visit(std::move(detail))) {
            return;
        }
    }
}

// Opens path with access, sharing both ways, synchronously. The handle is not inherited by
// child processes: it is the program's alone.
HANDLE openDevice(const char* path, DWORD access) {
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = nullptr;
    security.bInheritHandle = FALSE;
    return PlatformCalls.CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                                     OPEN_EXISTING, 0, nullptr);
}

// For reading and writing, or else for queries only: keyboards and mice, which the system keeps
// to itself, open only so. Keeps, when asked, why the open for reading and writing failed: the
// open for queries only that follows tells less.
HANDLE openForExchange(const char* path, DWORD* readWriteError = nullptr) {
    const HANDLE device = openDevice(path, GENERIC_READ | GENERIC_WRITE);
    if (device != INVALID_HANDLE_VALUE) {
        return device;
    }
    if (readWriteError != nullptr) {
        *readWriteError = PlatformCalls.GetLastError();
    }
    return openDevice(path, 0);
}

// The attributes of an open device, when they can be read and name a reader.
std::optional<HIDD_ATTRIBUTES> readerAttributes(HANDLE device) {
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!succeeded(callBound(HidEntryPoints.HidD_GetAttributes, device, &attributes)) ||
        !isReaderIdentity(attributes.VendorID, attributes.ProductID)) {
        return std::nullopt;
    }
    return attributes;
}

// ReaderHandle holds an open device: keeps it as the reader when it is one, with its preparsed
// data and capabilities, and otherwise closes it.
OpenStatus acceptIfReader() {
    if (!readerAttributes(ReaderHandle)) {
        link::close();
        return OpenStatus::NotConfirmed;
    }
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!succeeded(callBound(HidEntryPoints.HidD_GetPreparsedData, ReaderHandle, &preparsed))) {
        link::close();
        return OpenStatus::Failed;
    }
    OwnedPreparsedData.reset(preparsed);
    // Its status is of no use here.
    static_cast<void>(callBound(HidEntryPoints.HidP_GetCaps, PreparsedData, &ReaderCaps));
    return OpenStatus::Opened;
}

// Why CreateFileA could not open a device.
OpenStatus statusOf(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return OpenStatus::PermissionDenied;
    case ERROR_SHARING_VIOLATION:
        return OpenStatus::Busy;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
        return OpenStatus::Gone;
    default:
        return OpenStatus::Failed;
    }
}

// The system's own words for an error, as UTF-8, without the line end it adds.
std::string systemMessage(DWORD error) {
    std::array<wchar_t, 512> text{};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, text.data(), static_cast<DWORD>(text.size()), nullptr);
    std::wstring_view message(text.data(), length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.remove_suffix(1);
    }
    return toUtf8(message);
}

// Closes a device opened for a listing on every way out.
class QueryHandle {
public:
    explicit QueryHandle(HANDLE device)
        : device_(device) {}
    ~QueryHandle() {
        if (valid()) {
            PlatformCalls.CloseHandle(device_);
        }
    }
    QueryHandle(const QueryHandle&) = delete;
    QueryHandle& operator=(const QueryHandle&) = delete;

    bool valid() const { return device_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return device_; }

private:
    HANDLE device_;
};

using StringQuery = decltype(HidEntryPoints.HidD_GetSerialNumberString);

// One of the device's strings; empty when it reports none.
std::wstring deviceString(StringQuery query, HANDLE device) {
    // A USB string holds at most 126 UTF-16 units; the call is given room for those and their
    // terminating zero, and one more zero stays after them whatever the call writes.
    std::array<wchar_t, 128> text{};
    if (!succeeded(callBound(query, device, text.data(), (text.size() - 1) * sizeof(wchar_t)))) {
        return {};
    }
    return std::wstring(text.data(), std::wcslen(text.data()));
}

} // namespace

namespace link {

std::vector<ReaderCandidate> listCandidates() {
    std::vector<ReaderCandidate> candidates;
    walkHidInterfaces([&candidates](InterfaceDetail detail) {
        std::string path = detail->DevicePath;
        detail.reset();
        const QueryHandle device(openDevice(path.c_str(), 0));
        if (!device.valid()) {
            return false;
        }
        const std::optional<HIDD_ATTRIBUTES> attributes = readerAttributes(device.get());
        if (!attributes) {
            return false;
        }
        candidates.push_back(
            {std::move(path), attributes->VendorID, attributes->ProductID,
             deviceString(HidEntryPoints.HidD_GetManufacturerString, device.get()),
             deviceString(HidEntryPoints.HidD_GetProductString, device.get()),
             deviceString(HidEntryPoints.HidD_GetSerialNumberString, device.get())});
        return false;
    });
    return candidates;
}

bool openFirst() {
    close();
    bool accepted = false;
    walkHidInterfaces([&accepted](InterfaceDetail detail) {
        OwnedReaderHandle.reset(openForExchange(detail->DevicePath));
        detail.reset(); // the path is not needed once the device is open
        if (ReaderHandle == INVALID_HANDLE_VALUE) {
            return false;
        }
        accepted = acceptIfReader() == OpenStatus::Opened;
        return accepted;
    });
    return accepted;
}

OpenResult open(const std::string& path) {
    close();
    if (HidEntryPoints.HidD_GetAttributes == nullptr) {
        return {OpenStatus::Failed, {}}; // no HID.DLL: nothing could confirm a reader
    }
    DWORD error = 0;
    OwnedReaderHandle.reset(openForExchange(path.c_str(), &error));
    if (ReaderHandle == INVALID_HANDLE_VALUE) {
        return {statusOf(error), systemMessage(error)};
    }
    return {acceptIfReader(), {}};
}

void close() {
    // The handle goes first; nothing is pending on it, since every call on it is synchronous.
    OwnedReaderHandle.reset();
    OwnedPreparsedData.reset();
}

bool isOpen() {
    return ReaderHandle != INVALID_HANDLE_VALUE;
}

bool sendFeatureReport(const CommandFrame& frame) {
    CommandFrame request = frame; // the call takes a buffer it could write to
    return isOpen() && succeeded(callBound(HidEntryPoints.HidD_SetFeature, ReaderHandle,
                                           request.data(), static_cast<ULONG>(request.size())));
}

bool getFeatureReport(CommandFrame& frame) {
    return isOpen() && succeeded(callBound(HidEntryPoints.HidD_GetFeature, ReaderHandle,
                                           frame.data(), static_cast<ULONG>(frame.size())));
}

} // namespace link

} // namespace reader
