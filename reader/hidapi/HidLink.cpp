// The HID link over hidapi, bound at run time (HidEntryPoints).

#include "reader/HidLink.h"

#include "reader/BoundCall.h"
#include "reader/WideText.h"
#include "reader/hidapi/HidEntryPoints.h"
#include "reader/hidapi/ReaderHandle.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace reader {

namespace {

// hidapi counts the report-id byte in both directions, so a whole frame is 25 bytes each way.
// A send that moved fewer bytes did not deliver the command, and a reply shorter than the
// frame is not one the reader meant: both count as failed, like -1.
constexpr int WholeFrame = static_cast<int>(CommandFrameSize);

// Owns one enumeration list, so that it is given back on every way out.
class Enumeration {
public:
    Enumeration()
        : head_(callBound(HidEntryPoints.hid_enumerate, 0, 0).value_or(nullptr)) {}
    ~Enumeration() {
        if (head_ != nullptr) {
            static_cast<void>(callBound(HidEntryPoints.hid_free_enumeration, head_));
        }
    }
    Enumeration(const Enumeration&) = delete;
    Enumeration& operator=(const Enumeration&) = delete;

    const hid_device_info* head() const { return head_; }

private:
    hid_device_info* head_;
};

std::wstring textOf(const wchar_t* text) {
    return text != nullptr ? std::wstring(text) : std::wstring();
}

// The open device must still report the reader's identity. Without hid_get_device_info the
// enumeration record has already decided.
bool confirmsIdentity(hid_device* device) {
    const std::optional<hid_device_info*> info =
        callBound(HidEntryPoints.hid_get_device_info, device);
    if (!info) {
        return true;
    }
    return *info != nullptr && isReaderIdentity((*info)->vendor_id, (*info)->product_id);
}

// hidapi's hidraw backend opens the device node with open(2) and leaves its errno; the reason
// is read from that, the words from hid_error(NULL), which hidapi fills for a failed open.
OpenStatus statusOf(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return OpenStatus::PermissionDenied;
    case EBUSY:
        return OpenStatus::Busy;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return OpenStatus::Gone;
    default:
        return OpenStatus::Failed;
    }
}

std::string openFailureMessage(int error) {
    const wchar_t* text = callBound(HidEntryPoints.hid_error, nullptr).value_or(nullptr);
    if (text != nullptr && *text) {
        return toUtf8(text);
    }
    return error != 0 ? std::strerror(error) : std::string();
}

} // namespace

namespace link {

std::vector<ReaderCandidate> listCandidates() {
    std::vector<ReaderCandidate> candidates;
    Enumeration present;
    for (const hid_device_info* record = present.head(); record != nullptr; record = record->next) {
        // Only devices whose record names the reader are ever opened: keyboards and mice are
        // not touched, which would be needless and can raise a privacy prompt.
        if (record->path == nullptr || !isReaderIdentity(record->vendor_id, record->product_id)) {
            continue;
        }
        candidates.push_back({record->path, record->vendor_id, record->product_id,
                              textOf(record->manufacturer_string), textOf(record->product_string),
                              textOf(record->serial_number)});
    }
    return candidates;
}

bool openFirst() {
    close();
    for (const ReaderCandidate& candidate : listCandidates()) {
        if (open(candidate.path).opened()) {
            return true;
        }
    }
    return false;
}

OpenResult open(const std::string& path) {
    close();
    errno = 0;
    const std::optional<hid_device*> opened = callBound(HidEntryPoints.hid_open_path, path.c_str());
    const int error = errno;
    if (!opened) {
        return {OpenStatus::Failed, {}};
    }
    if (*opened == nullptr) {
        return {statusOf(error), openFailureMessage(error)};
    }
    OwnedReaderHandle.reset(*opened);
    if (confirmsIdentity(ReaderHandle)) {
        return {OpenStatus::Opened, {}};
    }
    close();
    return {OpenStatus::NotConfirmed, {}};
}

void close() {
    OwnedReaderHandle.reset();
}

bool isOpen() {
    return ReaderHandle != nullptr;
}

bool sendFeatureReport(const CommandFrame& frame) {
    return isOpen() && callBound(HidEntryPoints.hid_send_feature_report, ReaderHandle, frame.data(),
                                 frame.size()) == WholeFrame;
}

bool getFeatureReport(CommandFrame& frame) {
    return isOpen() && callBound(HidEntryPoints.hid_get_feature_report, ReaderHandle, frame.data(),
                                 frame.size()) == WholeFrame;
}

} // namespace link

} // namespace reader
