#include "transfer/Transfer.h"

#include "reader/CommandExchange.h"

namespace transfer {

namespace {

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

// The log tells only whether the whole transfer went through, never which command failed or why.
void logOutcome(bool ok, TransferView& view) {
    if (ok) {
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
template <typename BlockCommand> bool eachBlock(TransferView& view, BlockCommand command) {
    for (std::size_t block = 0; block < config::BlockCount; ++block) {
        view.pause(BlockPause);
        if (command(block) != reader::CommandOk) {
            return false;
        }
        view.stepProgress();
    }
    return true;
}

} // namespace

bool downloadImage(const config::ConfigParameter& image, BlockCommands& reader,
                   TransferView& view) {
    view.showProgress();
    view.appendLog(DownloadHeader);

    bool ok = reader.erase(0) == reader::CommandOk;
    if (ok) {
        view.stepProgress();
        ok = eachBlock(view, [&](std::size_t block) {
            return reader.writeBlock(blockAddress(block), blockOf(image, block));
        });
    }

    logOutcome(ok, view);
    closeGroup(view);
    return ok;
}

bool loadImage(config::ConfigParameter& image, BlockCommands& reader, TransferView& view) {
    view.showProgress();
    view.appendLog(LoadHeader);

    // Read in place: after a failure the blocks read so far stay in the image, and a refused
    // read leaves the reply's bytes in its block.
    const bool ok = eachBlock(view, [&](std::size_t block) {
        return reader.readBlock(blockAddress(block), blockOf(image, block));
    });

    logOutcome(ok, view);
    if (ok) {
        view.imageLoaded();
    }
    closeGroup(view);
    return ok;
}

} // namespace transfer
