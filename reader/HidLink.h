#pragma once

// The seam between the reader link and the platform's HID support. Each platform's link
// provides these functions (reader/hidapi/ with hidapi on Linux, reader/windows/ with HID.DLL and
// SetupAPI on Windows); everything above them (discovery, the command exchange, the transfers) is
// the same on every platform and names no type of the HID library.

#include "reader/ReaderProtocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace reader {

// One present HID interface whose record carries a reader identity. Listing one does not open
// it.
struct ReaderCandidate {
    std::string path; // how the system names the interface; what open() takes
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // As the device reports them; empty when it reports none.
    std::wstring manufacturer;
    std::wstring product;
    std::wstring serialNumber;

    friend bool operator==(const ReaderCandidate&, const ReaderCandidate&) = default;
};

// How an attempt to open a reader ended.
enum class OpenStatus {
    Opened,
    PermissionDenied, // the system does not let this user open the device
    Busy,             // another program holds the device exclusively
    Gone,             // the device is not present (any more)
    NotConfirmed,     // it opened, but the open device does not report a reader identity
    Failed,           // anything else, also no HID library
};

struct [[nodiscard]] OpenResult {
    OpenStatus status = OpenStatus::Failed;
    // What the system or the HID library said about a failure, as UTF-8; may be empty.
    std::string message;

    bool opened() const { return status == OpenStatus::Opened; }

    friend bool operator==(const OpenResult&, const OpenResult&) = default;
};

// All of them act on the calling thread's one open reader. Without the HID library they find
// nothing and every call fails.
namespace link {

// The present interfaces with a reader identity, in the system's order. No device is opened
// for reading or writing: hidapi skips every other device on its record alone; on Windows,
// where only an open device tells its identity, each is opened for queries only and closed.
std::vector<ReaderCandidate> listCandidates();

// Opens the first present interface, in the system's order, that opens and proves to be a
// reader, after closing any open one; false leaves no reader open. The search of FindReader
// outside a session (inside one, readers are listed and locked before they are opened): hidapi
// opens the listed candidates in turn; Windows goes once through every interface, opening each.
bool openFirst();

// Opens the interface at path (a listed candidate's) as the reader, after closing any open
// one. The open device must confirm the identity; any other outcome leaves no reader open.
OpenResult open(const std::string& path);

// Closes the reader; with none open it does nothing.
void close();

bool isOpen();

// One whole frame to or from the open reader, report id in byte 0; false when no reader is open
// or fewer than all of the frame's bytes went across.
bool sendFeatureReport(const CommandFrame& frame);
bool getFeatureReport(CommandFrame& frame);

} // namespace link

} // namespace reader
