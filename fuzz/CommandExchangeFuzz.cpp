// The command exchange over a HID library that answers anything: any send and reply length,
// any reply bytes, devices that vanish, fail to open or change identity. Drives the exchange
// and the three block commands through an in-process fake of hidapi's entry points and checks
// that every result is one of the documented ones and says what happened, that no device or
// list is leaked or used after it was given back, and that a read copies the reply's bytes
// exactly when the reply was read.
#include "FuzzCheck.h"

#include "reader/CommandExchange.h"
#include "reader/ReaderConnection.h"
#include "reader/ReaderProtocol.h"
#include "reader/hidapi/HidEntryPoints.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// hidapi leaves the device type incomplete; here it is one handle of the fake.
struct hid_device_ {
    bool open = true;
    hid_device_info info{};
};

namespace {

using reader::CommandFrame;
using reader::CommandResult;
using Block = std::array<std::uint8_t, reader::FrameDataSize>;

constexpr int WholeFrame = static_cast<int>(reader::CommandFrameSize);

// A bus whose every answer is drawn from the input as the call is made. Where the input has run
// out, each draw gives the ordinary answer: the reader present, opened, whole frames both ways.
class FakeHid {
public:
    explicit FakeHid(FuzzedDataProvider& script)
        : script_(script) {
        records_[0].path = const_cast<char*>("/dev/fuzz-keyboard");
        records_[0].vendor_id = 0x1209;
        records_[0].product_id = 0x0001;
        records_[0].next = &records_[1];
        records_[1].path = const_cast<char*>("/dev/fuzz-reader");
        records_[1].vendor_id = reader::ReaderVendorId;
        records_[1].product_id = reader::ReaderProductIds[0];
    }

    int openHandles = 0;
    int listsHeld = 0;
    int misuses = 0; // a call given a closed, unknown or freed device or list, or a bad buffer

    // What the current command did at the library.
    int sendsMade = 0;
    int sendsWhole = 0;
    int repliesAsked = 0;
    int lastReplyLength = 0;
    CommandFrame lastReply{};

    void newCommand() { sendsMade = sendsWhole = repliesAsked = 0; }

    hid_device_info* enumerate() {
        if (script_.ConsumeBool())
            return nullptr; // nothing present
        ++listsHeld;
        return &records_[0];
    }

    void freeEnumeration(hid_device_info* list) {
        if (list != &records_[0] || listsHeld == 0) {
            ++misuses;
            return;
        }
        --listsHeld;
    }

    hid_device* openPath(const char* path) {
        if (path == nullptr || script_.ConsumeBool())
            return nullptr;
        auto device = std::make_unique<hid_device>();
        device->info = records_[1];
        // A device that says something else about itself once open.
        if (script_.ConsumeBool())
            device->info.product_id = script_.ConsumeIntegral<std::uint16_t>();
        devices_.push_back(std::move(device));
        ++openHandles;
        return devices_.back().get();
    }

    void close(hid_device* device) {
        if (!isOpen(device)) {
            ++misuses;
            return;
        }
        device->open = false;
        --openHandles;
    }

    hid_device_info* deviceInfo(hid_device* device) {
        if (!isOpen(device)) {
            ++misuses;
            return nullptr;
        }
        return script_.ConsumeBool() ? nullptr : &device->info;
    }

    int send(hid_device* device, const unsigned char* data, std::size_t length) {
        ++sendsMade;
        if (!isOpen(device) || data == nullptr || length != reader::CommandFrameSize) {
            ++misuses;
            return -1;
        }
        const int result = drawLength();
        sendsWhole += result == WholeFrame;
        return result;
    }

    int getReply(hid_device* device, unsigned char* data, std::size_t length) {
        ++repliesAsked;
        // The buffer asks for report 0 and holds nothing else yet.
        if (!isOpen(device) || data == nullptr || length != reader::CommandFrameSize ||
            !std::all_of(data, data + length, [](unsigned char byte) { return byte == 0; })) {
            ++misuses;
            return -1;
        }
        lastReply.fill(0);
        const auto bytes = script_.ConsumeBytes<std::uint8_t>(reader::CommandFrameSize);
        std::ranges::copy(bytes, lastReply.begin());
        // An accepting status often enough for the rest of a transfer to be reached.
        if (!script_.ConsumeBool())
            lastReply[reader::ReplyStatusByte] = reader::StatusDone;
        lastReplyLength = drawLength();
        const int copied = std::clamp(lastReplyLength, 0, WholeFrame);
        std::copy_n(lastReply.begin(), copied, data);
        return lastReplyLength;
    }

private:
    bool isOpen(hid_device* device) const {
        return std::ranges::any_of(
            devices_, [device](const auto& held) { return held.get() == device && held->open; });
    }

    // A whole frame, or any other count hidapi could give back.
    int drawLength() {
        return script_.ConsumeBool() ? script_.ConsumeIntegralInRange(-1, WholeFrame + 8)
                                     : WholeFrame;
    }

    FuzzedDataProvider& script_;
    std::array<hid_device_info, 2> records_{};
    std::vector<std::unique_ptr<hid_device>> devices_; // kept, so a stale pointer stays unique
};

FakeHid* fake = nullptr;

reader::HidFunctionTable fakeTable() {
    reader::HidFunctionTable table;
    table.hid_enumerate = [](unsigned short, unsigned short) {
        return fake->enumerate();
    };
    table.hid_free_enumeration = [](hid_device_info* list) {
        fake->freeEnumeration(list);
    };
    table.hid_open_path = [](const char* path) {
        return fake->openPath(path);
    };
    table.hid_close = [](hid_device* device) {
        fake->close(device);
    };
    table.hid_get_device_info = [](hid_device* device) {
        return fake->deviceInfo(device);
    };
    table.hid_send_feature_report = [](hid_device* device, const unsigned char* data,
                                       std::size_t length) {
        return fake->send(device, data, length);
    };
    table.hid_get_feature_report = [](hid_device* device, unsigned char* data, std::size_t length) {
        return fake->getReply(device, data, length);
    };
    return table;
}

enum class Operation { Exchange, Erase, Write, Read };

// What the result claims must be what happened at the library.
void checkResult(Operation operation, CommandResult result, const FakeHid& hid) {
    const bool blockCommand = operation != Operation::Exchange;
    FUZZ_CHECK(hid.sendsMade <= 2 && hid.repliesAsked <= 1);
    FUZZ_CHECK(hid.sendsWhole <= 1);
    switch (result) {
    case CommandResult::Ok:
        FUZZ_CHECK(hid.sendsWhole == 1 && hid.repliesAsked == 1);
        FUZZ_CHECK(hid.lastReplyLength == WholeFrame);
        FUZZ_CHECK(!blockCommand || reader::replyAccepted(hid.lastReply));
        FUZZ_CHECK(reader::ReaderIsOpen());
        return;
    case CommandResult::Refused:
        FUZZ_CHECK(blockCommand);
        FUZZ_CHECK(hid.sendsWhole == 1 && hid.repliesAsked == 1);
        FUZZ_CHECK(hid.lastReplyLength == WholeFrame);
        FUZZ_CHECK(!reader::replyAccepted(hid.lastReply));
        FUZZ_CHECK(reader::ReaderIsOpen());
        return;
    case CommandResult::ReplyNotRead:
        FUZZ_CHECK(hid.sendsWhole == 1 && hid.repliesAsked == 1);
        FUZZ_CHECK(hid.lastReplyLength != WholeFrame);
        FUZZ_CHECK(!reader::ReaderIsOpen());
        return;
    case CommandResult::NotSent:
        FUZZ_CHECK(hid.sendsWhole == 0 && hid.repliesAsked == 0);
        FUZZ_CHECK(!reader::ReaderIsOpen());
        return;
    }
    FUZZ_CHECK(!"a result outside the documented set");
}

std::uint16_t anyAddress(FuzzedDataProvider& input) {
    // Mostly the image's own block addresses, sometimes any.
    return input.ConsumeBool()
               ? input.ConsumeIntegral<std::uint16_t>()
               : static_cast<std::uint16_t>(16 * input.ConsumeIntegralInRange(0, 31));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    FakeHid hid(input);
    fake = &hid;
    reader::HidEntryPoints = fakeTable();

    for (int commands = 0; commands < 64 && input.remaining_bytes() > 0; ++commands) {
        const auto operation = static_cast<Operation>(input.ConsumeIntegralInRange(0, 3));
        const std::uint16_t address = anyAddress(input);
        hid.newCommand();
        CommandResult result;
        switch (operation) {
        case Operation::Exchange: {
            const CommandFrame request = reader::makeCommandFrame(reader::Command::Read, address);
            CommandFrame reply;
            reply.fill(0x5A);
            result = reader::CommandExchange(request, reply);
            if (result == CommandResult::Ok)
                FUZZ_CHECK(reply == hid.lastReply);
            if (result == CommandResult::NotSent) // left untouched
                FUZZ_CHECK(std::ranges::all_of(reply, [](auto byte) { return byte == 0x5A; }));
            break;
        }
        case Operation::Erase:
            result = reader::EraseConfig(address);
            break;
        case Operation::Write: {
            Block block{};
            std::ranges::copy(input.ConsumeBytes<std::uint8_t>(block.size()), block.begin());
            result = reader::WriteConfigBlock(address, block);
            break;
        }
        case Operation::Read: {
            Block block;
            block.fill(0xC3);
            result = reader::ReadConfigBlock(address, block);
            // The reply's data bytes when a reply was read, refused or not; else untouched.
            if (result == CommandResult::Ok || result == CommandResult::Refused) {
                const auto replyData = reader::frameData(hid.lastReply);
                FUZZ_CHECK(std::ranges::equal(block, replyData));
            } else {
                FUZZ_CHECK(std::ranges::all_of(block, [](auto byte) { return byte == 0xC3; }));
            }
            break;
        }
        }
        checkResult(operation, result, hid);
        FUZZ_CHECK(hid.misuses == 0);
        FUZZ_CHECK(hid.listsHeld == 0);
        FUZZ_CHECK(hid.openHandles == (reader::ReaderIsOpen() ? 1 : 0));
    }

    // Nothing stays open once the reader is let go.
    reader::CloseReader();
    FUZZ_CHECK(hid.openHandles == 0 && hid.misuses == 0);
    fake = nullptr;
    reader::HidEntryPoints = {};
    return 0;
}
