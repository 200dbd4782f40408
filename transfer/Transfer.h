#pragma once

#include "config/ConfigParameter.h"
#include "reader/BlockCommands.h"
#include "reader/CommandResult.h"
#include "reader/ReaderProtocol.h"

#include <cstddef>
#include <optional>

namespace transfer {

// The command a transfer stopped at, and why.
struct TransferFailure {
    reader::Command command;
    std::optional<std::size_t> block; // 0 to 31; none for the erase
    reader::CommandResult result;     // never Ok

    friend bool operator==(const TransferFailure&, const TransferFailure&) = default;
};

// What a transfer did: every command went through, or it stopped at the failure.
struct [[nodiscard]] TransferOutcome {
    std::optional<TransferFailure> failure;

    bool succeeded() const { return !failure; }

    friend bool operator==(const TransferOutcome&, const TransferOutcome&) = default;
};

enum class TransferKind {
    Download, // erase, then write the 32 blocks
    Load,     // read the 32 blocks
};

// The steps of a complete transfer: one per command (a download's erase counts as one).
constexpr std::size_t transferSteps(TransferKind kind) {
    return kind == TransferKind::Download ? 1 + config::BlockCount : config::BlockCount;
}

// What a transfer reports while it runs. It says what happened; each front end decides what to
// show for it.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    // Before the first command; a complete transfer takes transferSteps(kind) steps.
    virtual void started(TransferKind kind) = 0;
    // One more command went through; done counts the steps so far, from 1.
    virtual void stepDone(std::size_t done) = 0;
    // After the last command, whatever the outcome; the transfer returns the same outcome.
    virtual void finished(TransferKind kind, const TransferOutcome& outcome) = 0;
};

// Keeps the pace the reader needs between commands. The transfer tells it when each exchange
// ended and asks it to wait before each block command, so that a pacer may count the gap from
// the end of the previous exchange and let the front end's work between two commands fall
// inside it.
class Pacer {
public:
    virtual ~Pacer() = default;
    // A command's exchange with the reader is over, whatever its result.
    virtual void exchangeEnded() = 0;
    // Returns when the next block command may be sent; a verified write also asks before an
    // erase that follows other commands.
    virtual void waitBeforeBlock() = 0;
};

// Erase, then the 32 blocks of image, stopping at the first command that fails.
[[nodiscard]] TransferOutcome downloadImage(const config::ConfigParameter& image,
                                            reader::BlockCommands& commands, Pacer& pacer,
                                            TransferObserver& observer);

// Reads the 32 blocks into image, stopping at the first failure. The blocks read before it stay
// in image, and a refused block holds the reply's bytes.
[[nodiscard]] TransferOutcome loadImage(config::ConfigParameter& image,
                                        reader::BlockCommands& commands, Pacer& pacer,
                                        TransferObserver& observer);

} // namespace transfer
