/*
 * Stands in for the Windows calls the reader link makes: loading the HID library, listing device
 * interfaces through SetupAPI, opening devices, and exchanging HID feature reports. The
 * constructor fills the link's platform call table with static functions of a hidden State, and
 * the static active pointer lets those free functions reach the one live bus; any callback made
 * with no bus live throws. Each call is logged with its device and access, and any argument the
 * link should never pass is recorded as a misuse rather than ending the test. Devices are added
 * once and then plugged or unplugged by index, while handles, device-info sets, buffers and
 * preparsed data are kept in maps so a test can see what the link still holds. A feature write to
 * a reader is answered by simreader's model, and the next feature read returns that reply.
 */
#include "SimulatedWindowsBus.h"

#include "reader/windows/HidEntryPoints.h"
#include "reader/windows/PlatformCalls.h"
#include "simreader/ReaderModel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

namespace winsim {

// Its ids are not a reader's, and it opens only with zero access, so a read-write open of it fails
// with its openError.
Device keyboard(std::string name) {
    Device device;
    device.name = std::move(name);
    device.vendorId = 0x045E;
    device.productId = 0x0750;
    device.opens = Opens::QueryOnly;
    return device;
}

// Every field but the name and the two ids keeps Device's defaults.
Device reader(std::string name, USHORT productId) {
    Device device;
    device.name = std::move(name);
    device.vendorId = ::reader::ReaderVendorId;
    device.productId = productId;
    return device;
}

namespace {

// The HID device-interface class, as HidD_GetHidGuid gives it.
constexpr GUID HidGuid = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// A made-up module handle that is never dereferenced; FreeLibrary and GetProcAddress only compare
// it with what LoadLibraryExW returned.
const HMODULE SimulatedHidDll = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x4D100000));

// A function as GetProcAddress hands it out; void (*)() stands between, as it matches any
// function type.
template <typename Function> FARPROC exported(Function* function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// A null GUID never matches, so the callers log it as a misuse.
bool sameGuid(const GUID* guid) {
    return guid != nullptr && std::memcmp(guid, &HidGuid, sizeof HidGuid) == 0;
}

// The fixed part of a detail record, before the path.
constexpr std::size_t DetailPathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);

} // namespace

struct SimulatedWindowsBus::State {
    struct Handle {
        int device;
        bool alive = true;
    };

    SimulatedWindowsBus* bus = nullptr;
    std::vector<Device> devices;
    // Runs parallel to devices, index for index; unplugging clears a flag and removes nothing, so
    // indices stay fixed.
    std::vector<bool> plugged;
    std::vector<std::string> calls;
    // Arguments the link should never pass, kept for tests to inspect rather than thrown.
    std::vector<std::string> misuses;
    bool libraryLoaded = false;
    std::map<HDEVINFO, std::vector<int>> sets; // the interfaces present when each set was made
    // Each buffer from allocate with its size, checked when a detail record is read into it.
    std::map<void*, std::size_t> buffers;
    // Token handle to device index; alive turns false on an unplug and is never set back.
    std::map<HANDLE, Handle> handles;
    // Maps each preparsed-data token to its device, for HidP_GetCaps and the log.
    std::map<PHIDP_PREPARSED_DATA, int> preparsed;
    // The access text ("rw" or "0") of each device's last successful open; a refused open leaves
    // it as it was.
    std::map<int, std::string> lastAccess;
    std::map<int, ::reader::CommandFrame> replies; // each reader's answer to its last command
    std::vector<std::pair<std::string, ::reader::CommandFrame>> commands;
    // Parallel to commands, one entry per accepted feature write, with its reply-read time filled
    // in later.
    std::vector<CommandTiming> commandTimes;
    std::map<int, std::size_t> lastCommand; // each reader's last command, whose reply it gives
    DWORD lastError = ERROR_SUCCESS;
    // Stepped by 0x10 before each use, so no two sets, handles or preparsed tokens are equal and
    // none is null.
    std::uintptr_t nextToken = 0x1000;
    // Counts every feature write, accepted or refused; the first is exchange 0, and failedSends
    // and replyExchange use this numbering.
    int exchanges = 0;

    static State* active;

    // Every callback goes through here, so a call made with no bus live throws instead of touching
    // freed state.
    static State& the() {
        if (active == nullptr) {
            throw std::logic_error("no simulated Windows bus");
        }
        return *active;
    }

    void log(std::string call) { calls.push_back(std::move(call)); }
    void misuse(std::string what) { misuses.push_back(std::move(what)); }

    template <typename T> T token() {
        nextToken += 0x10;
        return reinterpret_cast<T>(nextToken);
    }

    const std::string& nameOf(int device) const {
        return devices[static_cast<std::size_t>(device)].name;
    }

    // The device behind an open, live handle; null (and a misuse when the handle is not one the
    // link holds) otherwise.
    Device* deviceOf(HANDLE handle, const char* call) {
        const auto found = handles.find(handle);
        if (found == handles.end()) {
            misuse(std::string(call) + " on a handle that is not open");
            return nullptr;
        }
        const int index = found->second.device;
        // A handle opened before an unplug stays dead even after a replug; that is an expected
        // failure, not a misuse, so nothing is logged here.
        if (!found->second.alive || !plugged[static_cast<std::size_t>(index)]) {
            return nullptr;
        }
        return &devices[static_cast<std::size_t>(index)];
    }

    // "?" still lets a call on an unknown handle appear in the log.
    std::string logName(HANDLE handle) const {
        const auto found = handles.find(handle);
        return found != handles.end() ? nameOf(found->second.device) : std::string("?");
    }

    // --- KERNEL32: the library -------------------------------------------------------------

    static HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
        State& s = the();
        const std::wstring wide = name != nullptr ? name : L"";
        // Copies each wide character into a char, which is enough to compare the name with the
        // plain text below.
        const std::string narrow(wide.begin(), wide.end());
        char flagText[16];
        // Hex text, so a test can check the exact load flags in the call log.
        std::snprintf(flagText, sizeof flagText, "0x%lX", static_cast<unsigned long>(flags));
        s.log("LoadLibraryExW " + narrow + " " + flagText);
        if (file != nullptr) {
            s.misuse("LoadLibraryExW given a file handle");
        }
        // Only the exact name "HID.DLL" loads, and only while hidDllPresent is set; otherwise the
        // link sees ERROR_MOD_NOT_FOUND.
        if (!s.bus->hidDllPresent || narrow != "HID.DLL") {
            s.lastError = ERROR_MOD_NOT_FOUND;
            return nullptr;
        }
        s.libraryLoaded = true;
        return SimulatedHidDll;
    }

    static FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);

    static BOOL WINAPI FreeLibrary(HMODULE module) {
        State& s = the();
        s.log("FreeLibrary");
        // Freeing twice, or freeing some other module, is a misuse.
        if (module != SimulatedHidDll || !s.libraryLoaded) {
            s.misuse("FreeLibrary of a library that is not loaded");
            return FALSE;
        }
        s.libraryLoaded = false;
        return TRUE;
    }

    // --- SETUPAPI ------------------------------------------------------------------------------

    static HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* guid, PCSTR enumerator, HWND window,
                                                DWORD flags) {
        State& s = the();
        s.log("SetupDiGetClassDevsA");
        // The link must ask for present HID device interfaces only, with no enumerator and no
        // window.
        if (!sameGuid(guid) || enumerator != nullptr || window != nullptr ||
            flags != (DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {
            s.misuse("SetupDiGetClassDevsA given other arguments");
        }
        // setFails lets a test make the very first listing call fail.
        if (s.bus->setFails) {
            s.lastError = ERROR_INVALID_DATA;
            return INVALID_HANDLE_VALUE;
        }
        // The set keeps the devices plugged at this moment, so later plugs and unplugs do not
        // change what it lists.
        std::vector<int> present;
        for (std::size_t index = 0; index < s.devices.size(); ++index) {
            if (s.plugged[index]) {
                present.push_back(static_cast<int>(index));
            }
        }
        const auto set = s.token<HDEVINFO>();
        s.sets.emplace(set, std::move(present));
        return set;
    }

    static BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA deviceData,
                                                   const GUID* guid, DWORD index,
                                                   PSP_DEVICE_INTERFACE_DATA data) {
        State& s = the();
        s.log("SetupDiEnumDeviceInterfaces " + std::to_string(index));
        const auto found = s.sets.find(set);
        if (found == s.sets.end() || deviceData != nullptr || !sameGuid(guid) || data == nullptr ||
            data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
            s.misuse("SetupDiEnumDeviceInterfaces given other arguments");
            s.lastError = ERROR_INVALID_PARAMETER;
            return FALSE;
        }
        // An index past the snapshot ends the list; enumerationFailsAt ends it early with the same
        // error, so at 1 the listing stops after the first device.
        if (index >= found->second.size() || s.bus->enumerationFailsAt == index) {
            s.lastError = ERROR_NO_MORE_ITEMS;
            return FALSE;
        }
        data->InterfaceClassGuid = HidGuid;
        data->Flags = SPINT_ACTIVE;
        data->Reserved = static_cast<ULONG_PTR>(found->second[index]); // the device, for the detail
        return TRUE;
    }

    static BOOL WINAPI SetupDiGetDeviceInterfaceDetailA(HDEVINFO set,
                                                        PSP_DEVICE_INTERFACE_DATA data,
                                                        PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail,
                                                        DWORD size, PDWORD required,
                                                        PSP_DEVINFO_DATA deviceData) {
        State& s = the();
        // Reserved must hold a device index written by SetupDiEnumDeviceInterfaces.
        if (!s.sets.contains(set) || data == nullptr || deviceData != nullptr ||
            data->Reserved >= s.devices.size()) {
            s.log("SetupDiGetDeviceInterfaceDetailA ?");
            s.misuse("SetupDiGetDeviceInterfaceDetailA given other arguments");
            return FALSE;
        }
        const Device& device = s.devices[data->Reserved];
        const std::string path = device.path();
        // The fixed part plus the path plus its terminating zero; a path of 20 characters needs
        // DetailPathOffset + 21 bytes.
        const DWORD needed = static_cast<DWORD>(DetailPathOffset + path.size() + 1);
        if (detail == nullptr) {
            s.log("SetupDiGetDeviceInterfaceDetailA " + device.name + " size");
            // The size query passes no record, a size of zero and a place to put the size it
            // needs.
            if (size != 0 || required == nullptr) {
                s.misuse("the detail size asked for with a size or without a place for it");
            }
            // Three replies to the size query: the usual insufficient-buffer answer, some other
            // error, or an unexpected success, so tests can see how the link copes with each.
            switch (device.sizeQuery) {
            case SizeQuery::AsksForBuffer:
                *required = needed;
                s.lastError = ERROR_INSUFFICIENT_BUFFER;
                return FALSE;
            case SizeQuery::FailsOtherwise:
                s.lastError = ERROR_INVALID_USER_BUFFER;
                return FALSE;
            case SizeQuery::Succeeds:
                return TRUE;
            }
        }
        s.log("SetupDiGetDeviceInterfaceDetailA " + device.name);
        const auto buffer = s.buffers.find(detail);
        // The record must be a tracked buffer at least as large as the size claimed, large enough
        // for the path, with cbSize set to the fixed record's size and not to the buffer's.
        if (buffer == s.buffers.end() || buffer->second < size || size < needed ||
            detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
            s.misuse("the detail read into a buffer that does not fit");
            return FALSE;
        }
        // With detailReads false the read fails even though the size query went through.
        if (!device.detailReads) {
            s.lastError = ERROR_INVALID_DATA;
            return FALSE;
        }
        // Copies the path with its zero, which fits because size was checked against needed.
        std::memcpy(detail->DevicePath, path.c_str(), path.size() + 1);
        return TRUE;
    }

    static BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO set) {
        State& s = the();
        s.log("SetupDiDestroyDeviceInfoList");
        // Destroying a set that is unknown or already destroyed is a misuse; erasing it here is
        // what setsHeld counts.
        if (s.sets.erase(set) == 0) {
            s.misuse("SetupDiDestroyDeviceInfoList of a set that is not held");
            return FALSE;
        }
        return TRUE;
    }

    // --- KERNEL32: devices ----------------------------------------------------------------------

    static HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share,
                                     LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                     HANDLE templateFile) {
        State& s = the();
        // Only exactly read and write counts as "rw", and zero access is the query-only open; any
        // other access logs "other" and is a misuse.
        const bool readWrite = access == (GENERIC_READ | GENERIC_WRITE);
        const std::string accessText = readWrite ? "rw" : access == 0 ? "0" : "other";
        // The path is compared with each device's path(); a null path never matches, so it gives
        // index -1.
        const auto found = std::ranges::find_if(s.devices, [path](const Device& device) {
            return path != nullptr && device.path() == path;
        });
        const int index =
            found != s.devices.end() ? static_cast<int>(found - s.devices.begin()) : -1;
        // Logged before any check, so refused opens appear in the log, as the refused sequence in
        // the tests expects.
        s.log("CreateFileA " + (index >= 0 ? found->name : std::string("?")) + " " + accessText);
        // The link must share reading and writing, pass a security record that exists and sets
        // nothing, open an existing device, and pass no flags or template.
        if (accessText == "other" || share != (FILE_SHARE_READ | FILE_SHARE_WRITE) ||
            security == nullptr || security->nLength != sizeof(SECURITY_ATTRIBUTES) ||
            security->lpSecurityDescriptor != nullptr || security->bInheritHandle != FALSE ||
            disposition != OPEN_EXISTING || flags != 0 || templateFile != nullptr) {
            s.misuse("CreateFileA given other arguments");
        }
        // An unknown path and an unplugged device both fail as not found, the Gone case.
        if (index < 0 || !s.plugged[static_cast<std::size_t>(index)]) {
            s.lastError = ERROR_FILE_NOT_FOUND;
            return INVALID_HANDLE_VALUE;
        }
        const Opens opens = found->opens;
        // Never refuses every open; QueryOnly refuses only the read-write one, so a zero-access
        // retry succeeds.
        if (opens == Opens::Never || (readWrite && opens == Opens::QueryOnly)) {
            s.lastError = found->openError;
            return INVALID_HANDLE_VALUE;
        }
        const auto handle = s.token<HANDLE>();
        s.handles.emplace(handle, Handle{index});
        // Set only here, so a refused "rw" followed by an accepted "0" leaves "0".
        s.lastAccess[index] = accessText;
        return handle;
    }

    static BOOL WINAPI CloseHandle(HANDLE handle) {
        State& s = the();
        s.log("CloseHandle " + s.logName(handle));
        // A dead handle still closes; the entry is erased whatever its alive flag, so openDevices
        // stops listing it.
        if (s.handles.erase(handle) == 0) {
            s.misuse("CloseHandle of a handle that is not open");
            return FALSE;
        }
        return TRUE;
    }

    static DWORD WINAPI GetLastError() {
        State& s = the();
        // Logged, so tests can see that the link reads the error between its two open attempts;
        // lastError is never reset, so it holds the last failure.
        s.log("GetLastError");
        return s.lastError;
    }

    static void* allocate(std::size_t size) {
        State& s = the();
        s.log("allocate");
        void* buffer = std::malloc(size);
        // Tracked, so the detail read can check the buffer and release can refuse one that is not
        // held.
        s.buffers.emplace(buffer, size);
        return buffer;
    }

    static void release(void* buffer) {
        State& s = the();
        s.log("release");
        // Only a tracked buffer is freed; freeing twice logs a misuse and frees nothing.
        if (s.buffers.erase(buffer) == 0) {
            s.misuse("a buffer released that is not held");
            return;
        }
        std::free(buffer);
    }

    // --- HID.DLL -------------------------------------------------------------------------------

    static void WINAPI HidD_GetHidGuid(LPGUID guid) {
        State& s = the();
        s.log("HidD_GetHidGuid");
        *guid = HidGuid;
    }

    static BOOLEAN WINAPI HidD_GetAttributes(HANDLE handle, PHIDD_ATTRIBUTES attributes) {
        State& s = the();
        s.log("HidD_GetAttributes " + s.logName(handle));
        // The caller must set Size to the record's size before the call.
        if (attributes == nullptr || attributes->Size != sizeof(HIDD_ATTRIBUTES)) {
            s.misuse("HidD_GetAttributes without the record's size");
            return FALSE;
        }
        const Device* device = s.deviceOf(handle, "HidD_GetAttributes");
        // attributesRead false lets a test make this query fail on a live handle.
        if (device == nullptr || !device->attributesRead) {
            return FALSE;
        }
        attributes->VendorID = device->vendorId;
        attributes->ProductID = device->productId;
        attributes->VersionNumber = 0x0100;
        return TRUE;
    }

    static BOOLEAN WINAPI HidD_GetPreparsedData(HANDLE handle, PHIDP_PREPARSED_DATA* data) {
        State& s = the();
        s.log("HidD_GetPreparsedData " + s.logName(handle));
        const Device* device = s.deviceOf(handle, "HidD_GetPreparsedData");
        if (device == nullptr || !device->givesPreparsedData) {
            return FALSE;
        }
        const auto preparsed = s.token<PHIDP_PREPARSED_DATA>();
        // handles.at cannot throw here, since deviceOf has just found the handle.
        s.preparsed.emplace(preparsed, s.handles.at(handle).device);
        *data = preparsed;
        return TRUE;
    }

    static NTSTATUS WINAPI HidP_GetCaps(PHIDP_PREPARSED_DATA data, PHIDP_CAPS caps) {
        State& s = the();
        const auto found = s.preparsed.find(data);
        s.log("HidP_GetCaps " + (found != s.preparsed.end() ? s.nameOf(found->second) : "?"));
        if (found == s.preparsed.end() || caps == nullptr) {
            s.misuse("HidP_GetCaps on preparsed data that is not held");
            return HIDP_STATUS_INVALID_PREPARSED_DATA;
        }
        *caps = HIDP_CAPS{};
        caps->FeatureReportByteLength = ::reader::CommandFrameSize;
        return HIDP_STATUS_SUCCESS;
    }

    static BOOLEAN WINAPI HidD_FreePreparsedData(PHIDP_PREPARSED_DATA data) {
        State& s = the();
        const auto found = s.preparsed.find(data);
        s.log("HidD_FreePreparsedData " +
              (found != s.preparsed.end() ? s.nameOf(found->second) : "?"));
        if (found == s.preparsed.end()) {
            s.misuse("HidD_FreePreparsedData of preparsed data that is not held");
            return FALSE;
        }
        s.preparsed.erase(found);
        return TRUE;
    }

    // A whole frame with report id 0, or a misuse.
    static bool isFrame(State& s, PVOID buffer, ULONG length, const char* call) {
        if (buffer == nullptr || length != ::reader::CommandFrameSize ||
            static_cast<const unsigned char*>(buffer)[0] != 0) {
            s.misuse(std::string(call) + " not given a 25-byte frame with report id 0");
            return false;
        }
        return true;
    }

    static BOOLEAN WINAPI HidD_SetFeature(HANDLE handle, PVOID buffer, ULONG length) {
        // Taken first, so the time stands for when the link handed over the frame.
        const auto sent = std::chrono::steady_clock::now();
        State& s = the();
        s.log("HidD_SetFeature " + s.logName(handle));
        // Numbered before any check, so refused attempts advance the count too and failedSends can
        // name any attempt.
        const int exchange = s.exchanges++;
        Device* device = s.deviceOf(handle, "HidD_SetFeature");
        // The ids are read at the moment of the write, so a device whose ids are changed after it
        // opened refuses commands.
        if (!isFrame(s, buffer, length, "HidD_SetFeature") || device == nullptr ||
            !::reader::isReaderIdentity(device->vendorId, device->productId) ||
            s.bus->failedSends.contains(exchange)) {
            return FALSE;
        }
        ::reader::CommandFrame request;
        std::memcpy(request.data(), buffer, request.size());
        const int index = s.handles.at(handle).device;
        // Index of this command in commands, so HidD_GetFeature can stamp the matching timing
        // entry.
        s.lastCommand[index] = s.commands.size();
        s.commands.emplace_back(device->name, request);
        s.commandTimes.push_back({sent, {}});
        // The reply is worked out now from the device's image; each reader keeps only the reply to
        // its latest command.
        s.replies[index] = simreader::answerCommand(device->image, request);
        // Any reader's accepted write moves this, and failedReplyReads is checked against it.
        s.replyExchange = exchange;
        return TRUE;
    }

    static BOOLEAN WINAPI HidD_GetFeature(HANDLE handle, PVOID buffer, ULONG length) {
        State& s = the();
        s.log("HidD_GetFeature " + s.logName(handle));
        const Device* device = s.deviceOf(handle, "HidD_GetFeature");
        if (!isFrame(s, buffer, length, "HidD_GetFeature") || device == nullptr ||
            s.bus->failedReplyReads.contains(s.replyExchange)) {
            return FALSE;
        }
        const auto reply = s.replies.find(s.handles.at(handle).device);
        // A reader that was never sent a command has no reply to read.
        if (reply == s.replies.end()) {
            return FALSE;
        }
        std::memcpy(buffer, reply->second.data(), reply->second.size());
        // Stamps the timing of this reader's last command; reading the reply again stamps it
        // again.
        s.commandTimes[s.lastCommand.at(reply->first)].replyRead = std::chrono::steady_clock::now();
        return TRUE;
    }

    // The device's string, with its terminating zero, when it has one and it fits.
    static BOOLEAN deviceString(HANDLE handle, PVOID buffer, ULONG length, const char* call,
                                std::wstring Device::*text) {
        State& s = the();
        s.log(std::string(call) + " " + s.logName(handle));
        const Device* device = s.deviceOf(handle, call);
        // An empty string means the device reports none, as with rdrB in the listing test.
        if (device == nullptr || (device->*text).empty()) {
            return FALSE;
        }
        const std::wstring& value = device->*text;
        // The length is in bytes and includes the zero: 126 characters need 254 bytes with the
        // 2-byte wchar_t of Windows.
        if ((value.size() + 1) * sizeof(wchar_t) > length) {
            return FALSE;
        }
        std::memcpy(buffer, value.c_str(), (value.size() + 1) * sizeof(wchar_t));
        return TRUE;
    }

    static BOOLEAN WINAPI HidD_GetManufacturerString(HANDLE handle, PVOID buffer, ULONG length) {
        return deviceString(handle, buffer, length, "HidD_GetManufacturerString",
                            &Device::manufacturer);
    }
    static BOOLEAN WINAPI HidD_GetProductString(HANDLE handle, PVOID buffer, ULONG length) {
        return deviceString(handle, buffer, length, "HidD_GetProductString", &Device::product);
    }
    static BOOLEAN WINAPI HidD_GetSerialNumberString(HANDLE handle, PVOID buffer, ULONG length) {
        return deviceString(handle, buffer, length, "HidD_GetSerialNumberString",
                            &Device::serialNumber);
    }

    // Stands for every name that the link looks up and never calls.
    static INT_PTR WINAPI neverCalled() {
        the().misuse("a function called that the link only looks up");
        return 0;
    }

    // Starts at -1, before any exchange has taken place.
    int replyExchange = -1; // the exchange whose reply a get-feature request reads
};

SimulatedWindowsBus::State* SimulatedWindowsBus::State::active = nullptr;

FARPROC WINAPI SimulatedWindowsBus::State::GetProcAddress(HMODULE module, LPCSTR name) {
    State& s = the();
    // A null name is looked up as the empty string.
    const std::string wanted = name != nullptr ? name : "";
    s.log("GetProcAddress " + wanted);
    if (module != SimulatedHidDll || !s.libraryLoaded) {
        s.misuse("GetProcAddress in a library that is not loaded");
        return nullptr;
    }
    // missingNames makes chosen lookups fail, so a test can give the link an incomplete library.
    if (s.bus->missingNames.contains(wanted)) {
        return nullptr;
    }
    // clang-format off
    const std::map<std::string, FARPROC> exports = {
        {"HidD_GetHidGuid", exported(&State::HidD_GetHidGuid)},
        {"HidD_GetAttributes", exported(&State::HidD_GetAttributes)},
        {"HidD_GetPreparsedData", exported(&State::HidD_GetPreparsedData)},
        {"HidD_FreePreparsedData", exported(&State::HidD_FreePreparsedData)},
        {"HidP_GetCaps", exported(&State::HidP_GetCaps)},
        {"HidD_GetFeature", exported(&State::HidD_GetFeature)},
        {"HidD_SetFeature", exported(&State::HidD_SetFeature)},
        {"HidD_GetManufacturerString", exported(&State::HidD_GetManufacturerString)},
        {"HidD_GetProductString", exported(&State::HidD_GetProductString)},
        {"HidD_GetSerialNumberString", exported(&State::HidD_GetSerialNumberString)},
    };
    // clang-format on
    const auto found = exports.find(wanted);
    if (found != exports.end()) {
        return found->second;
    }
    // The library exports the other names of HID.DLL too; none of them may be called.
    return exported(&State::neverCalled);
}

// Throws before changing anything if another bus is live. Only the platform calls are placed in
// the table; the HID functions reach the link through GetProcAddress.
SimulatedWindowsBus::SimulatedWindowsBus()
    : state_(std::make_unique<State>()) {
    if (State::active != nullptr) {
        throw std::logic_error("one simulated Windows bus at a time");
    }
    state_->bus = this;
    State::active = state_.get();

    ::reader::PlatformCallTable& calls = ::reader::PlatformCalls;
    calls.LoadLibraryExW = &State::LoadLibraryExW;
    calls.GetProcAddress = &State::GetProcAddress;
    calls.FreeLibrary = &State::FreeLibrary;
    calls.SetupDiGetClassDevsA = &State::SetupDiGetClassDevsA;
    calls.SetupDiEnumDeviceInterfaces = &State::SetupDiEnumDeviceInterfaces;
    calls.SetupDiGetDeviceInterfaceDetailA = &State::SetupDiGetDeviceInterfaceDetailA;
    calls.SetupDiDestroyDeviceInfoList = &State::SetupDiDestroyDeviceInfoList;
    calls.CreateFileA = &State::CreateFileA;
    calls.CloseHandle = &State::CloseHandle;
    calls.GetLastError = &State::GetLastError;
    calls.allocate = &State::allocate;
    calls.release = &State::release;
}

// Emptying both tables means later code cannot call into this bus once it is gone; buffers the
// link never released are freed here, and active is cleared last.
SimulatedWindowsBus::~SimulatedWindowsBus() {
    ::reader::PlatformCalls = {};
    ::reader::HidEntryPoints = {};
    for (const auto& [buffer, size] : state_->buffers) {
        std::free(buffer);
    }
    State::active = nullptr;
}

// The returned index is the device's position, and handles, sets and every map key on it; devices
// are never removed.
int SimulatedWindowsBus::add(Device device) {
    state_->devices.push_back(std::move(device));
    state_->plugged.push_back(true);
    return static_cast<int>(state_->devices.size()) - 1;
}

// at() throws on an index no device has.
Device& SimulatedWindowsBus::device(int index) {
    return state_->devices.at(static_cast<std::size_t>(index));
}

// Handles to the device are marked dead but kept, so the link still has to close them and
// openDevices still lists them.
void SimulatedWindowsBus::unplug(int index) {
    state_->plugged.at(static_cast<std::size_t>(index)) = false;
    for (auto& [handle, held] : state_->handles) {
        if (held.device == index) {
            held.alive = false;
        }
    }
}

// Old handles stay dead; the link has to open the device again.
void SimulatedWindowsBus::plug(int index) {
    state_->plugged.at(static_cast<std::size_t>(index)) = true;
}

const std::vector<std::string>& SimulatedWindowsBus::calls() const {
    return state_->calls;
}

// Lets a test check only the calls that come after a setup step.
void SimulatedWindowsBus::clearCalls() {
    state_->calls.clear();
}

const std::vector<std::string>& SimulatedWindowsBus::misuses() const {
    return state_->misuses;
}

int SimulatedWindowsBus::setsHeld() const {
    return static_cast<int>(state_->sets.size());
}

int SimulatedWindowsBus::buffersHeld() const {
    return static_cast<int>(state_->buffers.size());
}

// One name per handle, live or dead, sorted, so a device opened twice appears twice.
std::vector<std::string> SimulatedWindowsBus::openDevices() const {
    std::vector<std::string> names;
    for (const auto& [handle, held] : state_->handles) {
        names.push_back(state_->nameOf(held.device));
    }
    std::ranges::sort(names);
    return names;
}

int SimulatedWindowsBus::preparsedDataHeld() const {
    return static_cast<int>(state_->preparsed.size());
}

std::string SimulatedWindowsBus::lastAccess(int index) const {
    const auto found = state_->lastAccess.find(index);
    // Empty for a device that was never opened.
    return found != state_->lastAccess.end() ? found->second : std::string();
}

const std::vector<std::pair<std::string, reader::CommandFrame>>&
SimulatedWindowsBus::commands() const {
    return state_->commands;
}

const std::vector<CommandTiming>& SimulatedWindowsBus::commandTimes() const {
    return state_->commandTimes;
}

} // namespace winsim
