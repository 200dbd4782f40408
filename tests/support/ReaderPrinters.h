/*
 * Gives GoogleTest printers for the reader's types, declared in namespace reader so that
 * argument-dependent lookup finds them whenever an assertion prints such a value. The
 * CommandResult printer shows a value that its switch does not name as a number.
 */
#pragma once

// Readable names for the reader's results and commands in test failure messages.

#include "reader/CommandResult.h"
#include "reader/HidLink.h"
#include "reader/ReaderProtocol.h"

#include <gtest/gtest.h>

#include <ostream>

namespace reader {

inline void PrintTo(CommandResult result, std::ostream* out) {
    switch (result) {
    case CommandResult::Ok:
        *out << "Ok";
        return;
    case CommandResult::NotSent:
        *out << "NotSent";
        return;
    case CommandResult::ReplyNotRead:
        *out << "ReplyNotRead";
        return;
    case CommandResult::Refused:
        *out << "Refused";
        return;
    }
    *out << "CommandResult " << static_cast<int>(result);
}

// A command prints as its character in quotes, so Write shows as 'w' in the traces.
inline void PrintTo(Command command, std::ostream* out) {
    *out << "'" << static_cast<char>(command) << "'";
}

// The vendor and product IDs go out in hex, and std::dec then puts the stream back to decimal for
// the strings that follow.
inline void PrintTo(const ReaderCandidate& candidate, std::ostream* out) {
    *out << "{" << ::testing::PrintToString(candidate.path) << std::hex << " " << candidate.vendorId
         << ":" << candidate.productId << std::dec << " "
         << ::testing::PrintToString(candidate.manufacturer) << " "
         << ::testing::PrintToString(candidate.product) << " "
         << ::testing::PrintToString(candidate.serialNumber) << "}";
}

inline void PrintTo(const OpenResult& result, std::ostream* out) {
    // Indexed by the status's value, so the order must follow the status enumerators of
    // OpenResult.
    static const char* const names[] = {"Opened", "PermissionDenied", "Busy",
                                        "Gone",   "NotConfirmed",     "Failed"};
    *out << names[static_cast<int>(result.status)] << " \"" << result.message << "\"";
}

} // namespace reader
