#pragma once

#include "reader/CommandResult.h"
#include "reader/HidLink.h"
#include "transfer/Transfer.h"
#include "transfer/VerifiedWrite.h"

#include <string>

namespace cli {

// "the read of block 5 was refused by the reader", for the messages.
std::string describeFailure(const transfer::TransferFailure& failure);

// Where an attempt of a verified write stopped: "the erase was refused by the reader", "the
// read-back of block 5 could not be sent: ...", "block 5 read back different from what was
// written".
std::string describeFailure(const transfer::AttemptFailure& failure);

// A string that a device reports (its manufacturer, product or serial number) as every message
// and line shows it: in double quotes, the quote, the backslash and every control character (C0,
// DEL and C1) escaped as in JSON, so that nothing a device reports reaches the terminal as a
// control character or an escape sequence.
std::string quotedDeviceText(const std::wstring& text);

// "/dev/hidraw3 (serial \"0042\")", or the path alone when the reader reports no serial.
std::string describeReader(const reader::ReaderCandidate& reader);

// A word as a POSIX shell reads it back: as it is when it holds only plain characters, else in
// single quotes, so that a command shown to the user can be pasted as it is.
std::string shellWord(const std::string& word);

} // namespace cli
