#include "reader/ReaderConnection.h"

#include "reader/HidEntryPoints.h"

namespace reader {

hid_device* ReaderHandle = nullptr;

namespace {

// Owns one enumeration list, so that it is given back on every way out of the search.
class Enumeration {
public:
    Enumeration()
        : head_(HidEntryPoints.hid_enumerate != nullptr ? HidEntryPoints.hid_enumerate(0, 0)
                                                        : nullptr) {}
    ~Enumeration() {
        if (head_ != nullptr && HidEntryPoints.hid_free_enumeration != nullptr) {
            HidEntryPoints.hid_free_enumeration(head_);
        }
    }
    Enumeration(const Enumeration&) = delete;
    Enumeration& operator=(const Enumeration&) = delete;

    const hid_device_info* head() const { return head_; }

private:
    hid_device_info* head_;
};

// The open device must still report the reader's identity. Without hid_get_device_info the
// enumeration record has already decided.
bool confirmsIdentity(hid_device* device) {
    if (HidEntryPoints.hid_get_device_info == nullptr) {
        return true;
    }
    const hid_device_info* info = HidEntryPoints.hid_get_device_info(device);
    return info != nullptr && isReaderIdentity(info->vendor_id, info->product_id);
}

} // namespace

void FindReader() {
    if (HidEntryPoints.hid_open_path == nullptr) {
        return;
    }
    Enumeration present;
    for (const hid_device_info* candidate = present.head(); candidate != nullptr;
         candidate = candidate->next) {
        // Only devices whose record names the reader are opened at all: other devices are
        // never touched.
        if (candidate->path == nullptr ||
            !isReaderIdentity(candidate->vendor_id, candidate->product_id)) {
            continue;
        }
        ReaderHandle = HidEntryPoints.hid_open_path(candidate->path);
        if (ReaderHandle == nullptr) {
            continue;
        }
        if (confirmsIdentity(ReaderHandle)) {
            return;
        }
        CloseReader();
    }
}

void CloseReader() {
    if (ReaderHandle == nullptr) {
        return;
    }
    if (HidEntryPoints.hid_close != nullptr) {
        HidEntryPoints.hid_close(ReaderHandle);
    }
    ReaderHandle = nullptr;
}

} // namespace reader
