#pragma once

#include "reader/CommandResult.h"
#include "reader/HidLink.h"
#include "transfer/Transfer.h"

#include <string>

namespace cli {

// "the read of block 5 was refused by the reader", for the messages.
std::string describeFailure(const transfer::TransferFailure& failure);

// "/dev/hidraw3 (serial 0042)", or the path alone when the reader reports no serial.
std::string describeReader(const reader::ReaderCandidate& reader);

} // namespace cli
