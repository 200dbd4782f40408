/*
 * Makes and checks writes of a configuration image: attempt downloads an image, loads the reader's
 * contents into a fresh buffer and compares them block by block, and writeVerified runs attempts
 * as Write, Retry, then Restore, stopping at the first verified one. When both target attempts
 * failed at their erase, a whole read-back may end the write as Unchanged before any restore.
 */
#include "transfer/VerifiedWrite.h"

#include <algorithm>

namespace transfer {

namespace {

// A transfer failure always carries a command result, so a copied one never counts as differs().
AttemptFailure failureOf(const TransferFailure& failure) {
    return {failure.command, failure.block, failure.result};
}

// Erases and writes image, reads every block back and compares it.
std::optional<AttemptFailure> attempt(const config::ConfigParameter& image,
                                      reader::BlockCommands& commands, Pacer& pacer,
                                      TransferObserver& observer) {
    if (const TransferOutcome written = downloadImage(image, commands, pacer, observer);
        written.failure) {
        return failureOf(*written.failure);
    }
    config::ConfigParameter readBack{};
    if (const TransferOutcome read = loadImage(readBack, commands, pacer, observer); read.failure) {
        return failureOf(*read.failure);
    }
    for (std::size_t block = 0; block < config::BlockCount; ++block) {
        const auto first = block * config::BlockSize;
        if (!std::equal(image.begin() + first, image.begin() + first + config::BlockSize,
                        readBack.begin() + first)) {
            // A mismatch is reported as a Read of that block with no result, which is what
            // differs() tests; later blocks are not compared.
            return AttemptFailure{reader::Command::Read, block, std::nullopt};
        }
    }
    return std::nullopt;
}

bool failedAtErase(const WriteAttempt& attempt) {
    return attempt.failure && attempt.failure->command == reader::Command::Erase;
}

} // namespace

VerifiedWriteOutcome writeVerified(const config::ConfigParameter& current,
                                   const config::ConfigParameter& target,
                                   reader::BlockCommands& commands,
                                   const std::function<void()>& reconnect, Pacer& pacer,
                                   WriteObserver& observer) {
    if (current == target) {
        return {WriteState::UpToDate, {}};
    }
    std::vector<WriteAttempt> attempts;
    auto run = [&](AttemptKind kind, const config::ConfigParameter& image) {
        if (!attempts.empty()) {
            reconnect();
        }
        pacer.waitBeforeBlock();
        observer.attemptStarted(kind);
        attempts.push_back({kind, attempt(image, commands, pacer, observer)});
        observer.attemptFinished(attempts.back());
        return attempts.back().verified();
    };

    // The || runs Retry only when Write was not verified.
    if (run(AttemptKind::Write, target) || run(AttemptKind::Retry, target)) {
        return {WriteState::Verified, attempts};
    }
    // Only two attempts exist here, both failed; the check needs each of them to have stopped at
    // its erase.
    if (std::ranges::all_of(attempts, failedAtErase)) {
        reconnect();
        config::ConfigParameter held{};
        // A failed or differing read-back falls through to the restore; this read is not recorded
        // as an attempt.
        if (loadImage(held, commands, pacer, observer).succeeded() && held == current) {
            return {WriteState::Unchanged, attempts};
        }
    }
    if (run(AttemptKind::Restore, current)) {
        return {WriteState::Restored, attempts};
    }
    return {WriteState::NotRestored, attempts};
}

} // namespace transfer
