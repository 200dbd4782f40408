#include "transfer/Transfer.h"

namespace transfer {

namespace {

using reader::Command;
using reader::CommandResult;

// Block k travels with its byte offset in the image as its address.
std::uint16_t blockAddress(std::size_t block) {
    return static_cast<std::uint16_t>(block * config::BlockSize);
}

std::span<const std::uint8_t, config::BlockSize> blockOf(const config::ConfigParameter& image,
                                                         std::size_t block) {
    return std::span<const std::uint8_t, config::BlockSize>{
        image.data() + block * config::BlockSize, config::BlockSize};
}

std::span<std::uint8_t, config::BlockSize> blockOf(config::ConfigParameter& image,
                                                   std::size_t block) {
    return std::span<std::uint8_t, config::BlockSize>{image.data() + block * config::BlockSize,
                                                      config::BlockSize};
}

TransferOutcome failedAt(Command command, std::optional<std::size_t> block, CommandResult result) {
    return {TransferFailure{command, block, result}};
}

// The log tells only whether the whole transfer went through, never which command failed or why.
void logOutcome(const TransferOutcome& outcome, TransferView& view) {
    if (outcome.succeeded()) {
        view.appendLog(TransferOk);
        return;
    }
    view.pause(ErrorPause);
    view.appendLog(TransferError);
}

void closeGroup(TransferView& view) {
    view.appendLog("");
    view.hideProgress();
}

// Runs command(k) for blocks 0 to 31, each after the pause the reader needs between commands,
// stepping the progress for each success; stops at the first failure.
template <typename BlockCommand>
TransferOutcome eachBlock(TransferView& view, Command command, BlockCommand run) {
    for (std::size_t block = 0; block < config::BlockCount; ++block) {
        view.pause(BlockPause);
        if (const CommandResult result = run(block); result != CommandResult::Ok) {
            return failedAt(command, block, result);
        }
        view.stepProgress();
    }
    return {};
}

} // namespace

TransferOutcome downloadImage(const config::ConfigParameter& image, BlockCommands& reader,
                              TransferView& view) {
    view.showProgress();
    view.appendLog(DownloadHeader);

    TransferOutcome outcome;
    if (const CommandResult erased = reader.erase(0); erased != CommandResult::Ok) {
        outcome = failedAt(Command::Erase, std::nullopt, erased);
    } else {
        view.stepProgress();
        outcome = eachBlock(view, Command::Write, [&](std::size_t block) {
            return reader.writeBlock(blockAddress(block), blockOf(image, block));
        });
    }

    logOutcome(outcome, view);
    closeGroup(view);
    return outcome;
}

TransferOutcome loadImage(config::ConfigParameter& image, BlockCommands& reader,
                          TransferView& view) {
    view.showProgress();
    view.appendLog(LoadHeader);

    // Read in place: after a failure the blocks read so far stay in the image, and a refused
    // read leaves the reply's bytes in its block.
    const TransferOutcome outcome = eachBlock(view, Command::Read, [&](std::size_t block) {
        return reader.readBlock(blockAddress(block), blockOf(image, block));
    });

    logOutcome(outcome, view);
    if (outcome.succeeded()) {
        view.imageLoaded();
    }
    closeGroup(view);
    return outcome;
}

} // namespace transfer
