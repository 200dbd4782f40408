// A simulated HID bus behind hidapi's interface, so that the tool, its tests and the demo run
// without hardware. What the devices do is described in SimReaderControl.h.

#include "simreader/DeviceFiles.h"
#include "simreader/SimBusFile.h"

#include "config/ConfigParameter.h"
#include "reader/ReaderProtocol.h"
#include "simreader/ReaderModel.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// What these two headers declare is the library's interface; everything else stays inside.
#pragma GCC visibility push(default)
#include "simreader/SimReaderControl.h"
#include <hidapi/hidapi.h>
#pragma GCC visibility pop

namespace {

// A device's record as hidapi hands it out, with the storage its pointers point into. Held where
// it does not move while the tool may look at it.
struct Record {
    hid_device_info info;
    std::string path;
    std::optional<std::wstring> manufacturer;
    std::optional<std::wstring> product;
    std::optional<std::wstring> serial;
};

} // namespace

// hidapi leaves hid_device incomplete; here it is one open handle.
struct hid_device_ {
    int device;
    bool alive; // false once its device was unplugged
    Record record;
};

namespace {

using reader::FrameDataSize;
using Frame = reader::CommandFrame;
using Image = config::ConfigParameter;

constexpr std::size_t FrameSize = reader::CommandFrameSize;

struct Refusal {
    char command;
    unsigned short address;
    unsigned char status;
    std::array<unsigned char, FrameDataSize> data;
};

struct Device {
    unsigned short vendorId;
    unsigned short productId;
    std::string path;
    bool reader;
    Image image{};

    // What the device reports of itself; none is a null string in its record.
    std::optional<std::wstring> manufacturer;
    std::optional<std::wstring> product;
    std::optional<std::wstring> serial;

    bool plugged = true;
    int openError = 0; // errno of a refused hid_open_path; 0 opens
    bool failDeviceInfo = false;
    std::optional<std::pair<unsigned short, unsigned short>> identityOnOpen;
    std::vector<Refusal> refusals;
    std::vector<std::pair<std::size_t, unsigned char>> stuckBytes; // offset, value
    int openCalls = 0;

    std::optional<Frame> reply; // the answer to the last command taken
    int replyExchange = -1;
    std::size_t replyLogEntry = 0; // that command's place in the log
};

// What happens to one exchange of one device instead of the normal course.
struct Fault {
    enum Kind { SendResult, ReadResult, Reply, Unplug, Pause };
    int device;
    int exchange;
    Kind kind;
    int result = -1;           // SendResult and ReadResult: what the call returns
    Frame reply{};             // Reply
    std::string releaseFile{}; // Pause: the FIFO that lets the send go on
    bool replug = false;       // Unplug: plugged back in at once
};

struct Bus {
    std::vector<Device> devices;
    std::vector<Fault> faults;
    std::vector<std::unique_ptr<hid_device>> openHandles;
    // Each list handed out, by its head, until it is given back.
    std::map<hid_device_info*, std::vector<std::unique_ptr<Record>>> lists;
    SimReaderCounters counters{};
    std::vector<SimReaderCommand> log;
};

// What hid_error(NULL) reports: each thread's own, as the pointer it hands out must stay valid.
// Kept under the bus's mutex rather than as thread-local storage, which LeakSanitizer's scan at
// exit crashed on in this loaded library.
std::map<std::thread::id, std::wstring> lastErrors;

std::wstring& lastError() {
    return lastErrors.try_emplace(std::this_thread::get_id(), L"Success").first->second;
}

// Every entry point, hidapi's and the control functions, holds it: threads may serve devices of
// their own at once, as with hidapi's hidraw backend. The control functions call each other, so
// it may be taken again by the thread that holds it. A paused send keeps it while it waits.
std::recursive_mutex busMutex;

// Made before the bus is first loaded, and removed after its state was last written.
simreader::DeviceFiles deviceFiles;

Bus bus;

// Handles that were open when the bus was reset. Kept, so that the tool's stale pointer never
// aliases a new handle; calls on them fail like calls on an unplugged device.
std::vector<std::unique_ptr<hid_device>> retiredHandles;

long long steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Every plugged device's path in the library's folder has its file, and only those.
void keepDeviceFiles() {
    std::set<std::string> present;
    for (const Device& device : bus.devices) {
        if (device.plugged) {
            present.insert(device.path);
        }
    }
    deviceFiles.keep(present);
}

bool isRetired(hid_device* handle) {
    return std::ranges::any_of(retiredHandles,
                               [handle](const auto& held) { return held.get() == handle; });
}

Device* deviceAt(int index) {
    if (index < 0 || index >= static_cast<int>(bus.devices.size())) {
        return nullptr;
    }
    return &bus.devices[static_cast<std::size_t>(index)];
}

wchar_t* pointTo(std::optional<std::wstring>& text) {
    return text ? text->data() : nullptr;
}

// Fills record, in the place where it stays, with the device's description.
void describe(const Device& device, Record& record) {
    record.path = device.path;
    record.manufacturer = device.manufacturer;
    record.product = device.product;
    record.serial = device.serial;
    record.info = hid_device_info{};
    record.info.path = record.path.data();
    record.info.vendor_id = device.vendorId;
    record.info.product_id = device.productId;
    record.info.serial_number = pointTo(record.serial);
    record.info.release_number = 0x0100;
    record.info.manufacturer_string = pointTo(record.manufacturer);
    record.info.product_string = pointTo(record.product);
    record.info.interface_number = 0;
    record.info.bus_type = HID_API_BUS_USB;
}

bool isOpenHandle(hid_device* handle) {
    return std::ranges::any_of(bus.openHandles,
                               [handle](const auto& held) { return held.get() == handle; });
}

// The open handle's device, or null when the handle is not open (counted as misuse) or dead.
Device* deviceOf(hid_device* handle) {
    if (isRetired(handle)) {
        return nullptr;
    }
    if (!isOpenHandle(handle)) {
        ++bus.counters.bad_handle_calls;
        return nullptr;
    }
    Device& device = bus.devices[static_cast<std::size_t>(handle->device)];
    if (!handle->alive || !device.plugged) {
        return nullptr;
    }
    return &device;
}

const Fault* faultFor(int device, int exchange, Fault::Kind kind) {
    for (const Fault& fault : bus.faults) {
        if (fault.device == device && fault.exchange == exchange && fault.kind == kind) {
            return &fault;
        }
    }
    return nullptr;
}

void addFault(Fault fault) {
    if (deviceAt(fault.device) != nullptr) {
        bus.faults.push_back(fault);
    }
}

// Returns once a writer has opened the FIFO and closed it again.
void waitForRelease(const std::string& fifo) {
    const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "simreader: cannot open %s: %s\n", fifo.c_str(), std::strerror(errno));
        std::abort();
    }
    char buffer[64];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count == 0 || (count < 0 && errno != EINTR)) {
            break;
        }
    }
    close(fd);
}

// A stuck byte keeps its value whatever is erased or written over it.
void holdStuckBytes(Device& device) {
    for (const auto& [offset, value] : device.stuckBytes) {
        device.image[offset] = value;
    }
}

// Carries out one command on the reader and returns its reply.
Frame answer(Device& device, const Frame& request) {
    const char command = reader::frameCommand(request);
    const unsigned short address = reader::frameAddress(request);
    for (const Refusal& refusal : device.refusals) {
        if (refusal.command == command && refusal.address == address) {
            Frame reply{};
            std::copy_n(request.begin(), reader::FrameDataOffset, reply.begin());
            reply[reader::ReplyStatusByte] = refusal.status;
            std::ranges::copy(refusal.data, reader::frameData(reply).begin());
            return reply;
        }
    }
    Frame reply = simreader::answerCommand(device.image, request);
    holdStuckBytes(device);
    return reply;
}

void logCommand(int device, const Frame& request, long long sentAt) {
    SimReaderCommand entry{};
    entry.device = device;
    entry.sent_ns = sentAt;
    std::ranges::copy(request, entry.frame);
    entry.command = reader::frameCommand(request);
    entry.address = reader::frameAddress(request);
    std::ranges::copy(reader::frameData(request), entry.data);
    bus.log.push_back(entry);
}

// Runs when the library is loaded, so that the demo finds a reader without any set-up, or a
// test's subprocess the bus that its environment describes (with the images that an earlier
// process left, when the bus keeps them); writes the state it asked for when the library goes.
struct DefaultBus {
    DefaultBus() {
        if (!simreader::loadBusFromEnvironment()) {
            simreader_load_default_bus();
        }
    }
    ~DefaultBus() { simreader::saveStateToEnvironment(); }
} defaultBus;

} // namespace

// --- hidapi ---------------------------------------------------------------------------------

extern "C" {

int hid_init(void) {
    const std::lock_guard guard(busMutex);
    return 0;
}

// The bus stays as it is, so that a test can still look at it after the tool let go.
int hid_exit(void) {
    const std::lock_guard guard(busMutex);
    ++bus.counters.exits;
    bus.counters.open_at_exit += bus.counters.open_handles;
    simreader::saveStateToEnvironment();
    return 0;
}

hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
    const std::lock_guard guard(busMutex);
    ++bus.counters.enumerations;
    lastError() = L"Success";
    std::vector<std::unique_ptr<Record>> entries;
    for (const Device& device : bus.devices) {
        if (!device.plugged || (vendor_id != 0 && vendor_id != device.vendorId) ||
            (product_id != 0 && product_id != device.productId)) {
            continue;
        }
        auto entry = std::make_unique<Record>();
        describe(device, *entry);
        if (!entries.empty()) {
            entries.back()->info.next = &entry->info;
        }
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        return nullptr; // as hidapi does when nothing is present
    }
    hid_device_info* head = &entries.front()->info;
    bus.lists.emplace(head, std::move(entries));
    ++bus.counters.lists_held;
    return head;
}

void hid_free_enumeration(hid_device_info* devs) {
    const std::lock_guard guard(busMutex);
    if (devs == nullptr) {
        return;
    }
    if (bus.lists.erase(devs) == 0) {
        ++bus.counters.bad_handle_calls;
        return;
    }
    ++bus.counters.free_enumerations;
    --bus.counters.lists_held;
}

// As hidapi's hidraw backend: a failed open leaves open(2)'s errno, and hid_error(NULL) says
// which path failed and why.
hid_device* openFails(const char* path, int error) {
    lastError() = L"Failed to open a device with path '";
    for (const char* c = path; *c != '\0'; ++c) {
        lastError() += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    lastError() += L"': ";
    for (const char* c = std::strerror(error); *c != '\0'; ++c) {
        lastError() += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    errno = error;
    return nullptr;
}

hid_device* hid_open_path(const char* path) {
    const std::lock_guard guard(busMutex);
    lastError() = L"Success";
    if (path == nullptr) {
        return openFails("(null)", EINVAL);
    }
    for (std::size_t index = 0; index < bus.devices.size(); ++index) {
        Device& device = bus.devices[index];
        if (device.path != path) {
            continue;
        }
        ++device.openCalls;
        if (!device.plugged) {
            return openFails(path, ENOENT);
        }
        if (device.openError != 0) {
            return openFails(path, device.openError);
        }
        auto handle = std::make_unique<hid_device>();
        handle->device = static_cast<int>(index);
        handle->alive = true;
        describe(device, handle->record);
        if (device.identityOnOpen) {
            handle->record.info.vendor_id = device.identityOnOpen->first;
            handle->record.info.product_id = device.identityOnOpen->second;
        }
        bus.openHandles.push_back(std::move(handle));
        ++bus.counters.opens;
        ++bus.counters.open_handles;
        return bus.openHandles.back().get();
    }
    return openFails(path, ENOENT);
}

void hid_close(hid_device* dev) {
    const std::lock_guard guard(busMutex);
    const auto retired = std::ranges::find_if(
        retiredHandles, [dev](const auto& handle) { return handle.get() == dev; });
    if (retired != retiredHandles.end()) {
        retiredHandles.erase(retired);
        return;
    }
    const auto held = std::ranges::find_if(
        bus.openHandles, [dev](const auto& handle) { return handle.get() == dev; });
    if (held == bus.openHandles.end()) {
        ++bus.counters.bad_handle_calls;
        return;
    }
    bus.openHandles.erase(held);
    ++bus.counters.closes;
    --bus.counters.open_handles;
}

#ifndef SIMREADER_PARTIAL
hid_device_info* hid_get_device_info(hid_device* dev) {
    const std::lock_guard guard(busMutex);
    Device* device = deviceOf(dev);
    if (device == nullptr || device->failDeviceInfo) {
        return nullptr;
    }
    return &dev->record.info;
}
#endif

int hid_send_feature_report(hid_device* dev, const unsigned char* data, size_t length) {
    const std::lock_guard guard(busMutex);
    const long long sentAt = steadyNow();
    const int exchange = bus.counters.sends++;
    if (isOpenHandle(dev)) {
        if (const Fault* fault = faultFor(dev->device, exchange, Fault::Unplug)) {
            simreader_unplug(dev->device);
            if (fault->replug) {
                simreader_plug(dev->device);
            }
        }
    }
    Device* device = deviceOf(dev);
    if (device == nullptr || !device->reader || data == nullptr || length != FrameSize ||
        data[0] != 0) {
        return -1;
    }
    const int index = dev->device;
    if (const Fault* fault = faultFor(index, exchange, Fault::Pause)) {
        waitForRelease(fault->releaseFile);
    }
    if (const Fault* fault = faultFor(index, exchange, Fault::SendResult)) {
        return fault->result;
    }
    Frame request;
    std::copy_n(data, FrameSize, request.begin());
    logCommand(index, request, sentAt);
    device->replyLogEntry = bus.log.size() - 1;
    device->reply = answer(*device, request);
    if (const Fault* fault = faultFor(index, exchange, Fault::Reply)) {
        device->reply = fault->reply;
    }
    device->replyExchange = exchange;
    return static_cast<int>(FrameSize);
}

// The devices' own errors are not simulated.
const wchar_t* hid_error(hid_device* dev) {
    const std::lock_guard guard(busMutex);
    return dev == nullptr ? lastError().c_str() : L"Success";
}

#ifndef SIMREADER_PARTIAL
int hid_get_feature_report(hid_device* dev, unsigned char* data, size_t length) {
    const std::lock_guard guard(busMutex);
    ++bus.counters.reads;
    Device* device = deviceOf(dev);
    if (device == nullptr || !device->reply || data == nullptr || length == 0 || data[0] != 0) {
        return -1;
    }
    std::size_t count = std::min(length, FrameSize);
    if (const Fault* fault = faultFor(dev->device, device->replyExchange, Fault::ReadResult)) {
        if (fault->result < 0) {
            return fault->result;
        }
        count = std::min(count, static_cast<std::size_t>(fault->result));
    }
    std::copy_n(device->reply->begin(), count, data);
    bus.log[device->replyLogEntry].reply_ns = steadyNow();
    return static_cast<int>(count);
}
#endif

// --- control --------------------------------------------------------------------------------

void simreader_reset(void) {
    const std::lock_guard guard(busMutex);
    for (auto& handle : bus.openHandles) {
        handle->alive = false;
        retiredHandles.push_back(std::move(handle));
    }
    bus = Bus{};
    keepDeviceFiles();
}

void simreader_load_default_bus(void) {
    const std::lock_guard guard(busMutex);
    simreader_reset();
    simreader_add_device(0x1209, 0x0001);                 // a keyboard
    simreader_add_device(reader::ReaderVendorId, 0x0004); // the maker's, but not a reader
    simreader_add_device(reader::ReaderVendorId, 0x0003);
}

int simreader_add_device(unsigned short vendor_id, unsigned short product_id) {
    const std::lock_guard guard(busMutex);
    const int index = static_cast<int>(bus.devices.size());
    Device device{};
    device.vendorId = vendor_id;
    device.productId = product_id;
    device.path = deviceFiles.folder() + "/simhid" + std::to_string(index);
    device.reader = reader::isReaderIdentity(vendor_id, product_id);
    device.image = config::DefaultConfig;
    bus.devices.push_back(std::move(device));
    keepDeviceFiles();
    return index;
}

void simreader_set_strings(int device, const wchar_t* manufacturer, const wchar_t* product,
                           const wchar_t* serial_number) {
    const std::lock_guard guard(busMutex);
    Device* target = deviceAt(device);
    if (target == nullptr) {
        return;
    }
    auto text = [](const wchar_t* given) {
        return given != nullptr ? std::optional<std::wstring>(given) : std::nullopt;
    };
    target->manufacturer = text(manufacturer);
    target->product = text(product);
    target->serial = text(serial_number);
}

void simreader_set_path(int device, const char* path) {
    const std::lock_guard guard(busMutex);
    if (Device* target = deviceAt(device); target != nullptr && path != nullptr) {
        target->path = path;
        keepDeviceFiles();
    }
}

const char* simreader_get_path(int device) {
    const std::lock_guard guard(busMutex);
    const Device* source = deviceAt(device);
    return source != nullptr ? source->path.c_str() : nullptr;
}

const char* simreader_device_folder(void) {
    const std::lock_guard guard(busMutex);
    return deviceFiles.folder().c_str();
}

void simreader_set_image(int device, const unsigned char* image512) {
    const std::lock_guard guard(busMutex);
    if (Device* target = deviceAt(device)) {
        std::copy_n(image512, target->image.size(), target->image.begin());
        holdStuckBytes(*target);
    }
}

void simreader_stick_byte(int device, unsigned short offset, unsigned char value) {
    const std::lock_guard guard(busMutex);
    Device* target = deviceAt(device);
    if (target == nullptr || offset >= target->image.size()) {
        return;
    }
    target->stuckBytes.emplace_back(offset, value);
    holdStuckBytes(*target);
}

void simreader_get_image(int device, unsigned char* image512) {
    const std::lock_guard guard(busMutex);
    if (const Device* source = deviceAt(device)) {
        std::ranges::copy(source->image, image512);
    }
}

void simreader_refuse(int device, char command, unsigned short address, unsigned char status,
                      const unsigned char* data16) {
    const std::lock_guard guard(busMutex);
    Device* target = deviceAt(device);
    if (target == nullptr) {
        return;
    }
    Refusal refusal{command, address, status, {}};
    if (data16 != nullptr) {
        std::copy_n(data16, FrameDataSize, refusal.data.begin());
    }
    target->refusals.push_back(refusal);
}

void simreader_clear_refusals(int device) {
    const std::lock_guard guard(busMutex);
    if (Device* target = deviceAt(device)) {
        target->refusals.clear();
    }
}

void simreader_set_reply(int device, int exchange, const unsigned char* reply25) {
    const std::lock_guard guard(busMutex);
    Fault fault{device, exchange, Fault::Reply};
    std::copy_n(reply25, FrameSize, fault.reply.begin());
    addFault(fault);
}

void simreader_fail_send(int device, int exchange) {
    const std::lock_guard guard(busMutex);
    addFault({device, exchange, Fault::SendResult, -1});
}

void simreader_short_send(int device, int exchange, int length) {
    const std::lock_guard guard(busMutex);
    addFault({device, exchange, Fault::SendResult, length});
}

void simreader_fail_reply_read(int device, int exchange) {
    const std::lock_guard guard(busMutex);
    addFault({device, exchange, Fault::ReadResult, -1});
}

void simreader_short_reply(int device, int exchange, int length) {
    const std::lock_guard guard(busMutex);
    addFault({device, exchange, Fault::ReadResult, length});
}

void simreader_pause_at(int device, int exchange, const char* fifo) {
    const std::lock_guard guard(busMutex);
    Fault fault{device, exchange, Fault::Pause};
    fault.releaseFile = fifo;
    addFault(fault);
}

void simreader_unplug(int device) {
    const std::lock_guard guard(busMutex);
    Device* target = deviceAt(device);
    if (target == nullptr) {
        return;
    }
    target->plugged = false;
    for (const auto& handle : bus.openHandles) {
        if (handle->device == device) {
            handle->alive = false;
        }
    }
    keepDeviceFiles();
}

void simreader_plug(int device) {
    const std::lock_guard guard(busMutex);
    if (Device* target = deviceAt(device)) {
        target->plugged = true;
        keepDeviceFiles();
    }
}

void simreader_unplug_at(int device, int exchange, int replug) {
    const std::lock_guard guard(busMutex);
    Fault fault{device, exchange, Fault::Unplug};
    fault.replug = replug != 0;
    addFault(fault);
}

void simreader_fail_open(int device) {
    const std::lock_guard guard(busMutex);
    simreader_fail_open_with(device, EIO);
}

void simreader_fail_open_with(int device, int error_number) {
    const std::lock_guard guard(busMutex);
    if (Device* target = deviceAt(device)) {
        target->openError = error_number;
    }
}

void simreader_fail_device_info(int device) {
    const std::lock_guard guard(busMutex);
    if (Device* target = deviceAt(device)) {
        target->failDeviceInfo = true;
    }
}

void simreader_set_identity_on_open(int device, unsigned short vendor_id,
                                    unsigned short product_id) {
    const std::lock_guard guard(busMutex);
    if (Device* target = deviceAt(device)) {
        target->identityOnOpen = std::pair{vendor_id, product_id};
    }
}

void simreader_get_counters(SimReaderCounters* counters) {
    const std::lock_guard guard(busMutex);
    *counters = bus.counters;
}

int simreader_device_count(void) {
    const std::lock_guard guard(busMutex);
    return static_cast<int>(bus.devices.size());
}

int simreader_device_opens(int device) {
    const std::lock_guard guard(busMutex);
    const Device* target = deviceAt(device);
    return target != nullptr ? target->openCalls : 0;
}

int simreader_command_count(void) {
    const std::lock_guard guard(busMutex);
    return static_cast<int>(bus.log.size());
}

int simreader_get_command(int index, SimReaderCommand* command) {
    const std::lock_guard guard(busMutex);
    if (index < 0 || index >= static_cast<int>(bus.log.size())) {
        return 0;
    }
    *command = bus.log[static_cast<std::size_t>(index)];
    return 1;
}

} // extern "C"
