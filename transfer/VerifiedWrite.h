#pragma once

// A write that is proven: the image is written, read back whole and compared byte for byte,
// retried once, and, if it still does not hold, the image read before is written back. Pure,
// like the transfers it is made of: no texts and no sleeps.

#include "config/ConfigParameter.h"
#include "reader/BlockCommands.h"
#include "reader/CommandResult.h"
#include "reader/ReaderProtocol.h"
#include "transfer/Transfer.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace transfer {

// The attempts a verified write may make, in this order.
enum class AttemptKind {
    Write,   // the target image
    Retry,   // the target image once more, after a reconnect
    Restore, // the image read before the write, after a reconnect
};

// Where an attempt stopped: at a command that failed, or at a block that was read back and
// differs from what was written.
struct AttemptFailure {
    reader::Command command;          // Erase, Write, or Read for the read-back
    std::optional<std::size_t> block; // 0 to 31; none for the erase
    // The failed command's result, never Ok; none when the block was read back but differs.
    std::optional<reader::CommandResult> result;

    bool differs() const { return !result; }

    friend bool operator==(const AttemptFailure&, const AttemptFailure&) = default;
};

// One attempt: erase, 32 writes, 32 reads back, every byte compared.
struct WriteAttempt {
    AttemptKind kind;
    std::optional<AttemptFailure> failure; // none: written and read back equal

    bool verified() const { return !failure; }

    friend bool operator==(const WriteAttempt&, const WriteAttempt&) = default;
};

// How the reader was left.
enum class WriteState {
    Verified,    // it holds the target image, read back equal
    UpToDate,    // it held the target image already; nothing was sent
    Restored,    // the write failed, but the image read before is back, read back equal
    NotRestored, // the write failed and so did the restore: partial or unknown contents
    Unchanged,   // the write failed at both erases, and the reader, read back whole, still
                 // holds the image read before
};

struct [[nodiscard]] VerifiedWriteOutcome {
    WriteState state;
    std::vector<WriteAttempt> attempts; // in the order made; none when up to date

    friend bool operator==(const VerifiedWriteOutcome&, const VerifiedWriteOutcome&) = default;
};

// What a verified write reports while it runs: each attempt's start and end, and, through the
// TransferObserver it is, the download and the load that make up each attempt.
class WriteObserver : public TransferObserver {
public:
    virtual void attemptStarted(AttemptKind kind) = 0;
    virtual void attemptFinished(const WriteAttempt& attempt) = 0;
};

// Puts target into the reader whose image is current (read just before, and kept by the caller
// as its backup):
// - equal images: UpToDate, and no command is sent;
// - otherwise an attempt with target; if it fails at any point, reconnect() and one more;
// - if both failed at their erase, the reader may still hold current, but a command that failed
//   may have been carried out all the same: reconnect() and read it back whole; Unchanged when
//   it holds current;
// - otherwise, or after any other failure, reconnect() and an attempt with current.
// The pacer is asked to wait before each attempt's erase, so that the reader's gap holds after
// the read of current (give the pacer that paced it) and after a failed command.
[[nodiscard]] VerifiedWriteOutcome writeVerified(const config::ConfigParameter& current,
                                                 const config::ConfigParameter& target,
                                                 reader::BlockCommands& commands,
                                                 const std::function<void()>& reconnect,
                                                 Pacer& pacer, WriteObserver& observer);

} // namespace transfer
