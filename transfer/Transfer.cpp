#include "transfer/Transfer.h"

namespace transfer {

namespace {

using reader::Command;
using reader::CommandResult;

static_assert(config::BlockSize == reader::FrameDataSize, "one image block fills one frame");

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

// One transfer under way: every command's end goes to the pacer, every success to the observer
// as one more step.
class Run {
public:
    Run(TransferKind kind, Pacer& pacer, TransferObserver& observer)
        : kind_(kind)
        , pacer_(pacer)
        , observer_(observer) {
        observer_.started(kind_);
    }

    // Sends one command; the failure, if it failed.
    template <typename Send>
    std::optional<TransferFailure> command(Command command, std::optional<std::size_t> block,
                                           Send send) {
        const CommandResult result = send();
        pacer_.exchangeEnded();
        if (result != CommandResult::Ok) {
            return TransferFailure{command, block, result};
        }
        observer_.stepDone(++done_);
        return std::nullopt;
    }

    // Runs send(k) for blocks 0 to 31, each when the pacer allows; stops at the first failure.
    template <typename BlockSend>
    std::optional<TransferFailure> eachBlock(Command command, BlockSend send) {
        for (std::size_t block = 0; block < config::BlockCount; ++block) {
            pacer_.waitBeforeBlock();
            if (auto failure = this->command(command, block, [&] { return send(block); })) {
                return failure;
            }
        }
        return std::nullopt;
    }

    TransferOutcome finish(std::optional<TransferFailure> failure) {
        const TransferOutcome outcome{failure};
        observer_.finished(kind_, outcome);
        return outcome;
    }

private:
    const TransferKind kind_;
    Pacer& pacer_;
    TransferObserver& observer_;
    std::size_t done_ = 0;
};

} // namespace

TransferOutcome downloadImage(const config::ConfigParameter& image, reader::BlockCommands& commands,
                              Pacer& pacer, TransferObserver& observer) {
    Run run(TransferKind::Download, pacer, observer);
    // The erase goes first and alone: no pause before it.
    auto failure = run.command(Command::Erase, std::nullopt, [&] { return commands.erase(0); });
    if (!failure) {
        failure = run.eachBlock(Command::Write, [&](std::size_t block) {
            return commands.writeBlock(blockAddress(block), blockOf(image, block));
        });
    }
    return run.finish(failure);
}

TransferOutcome loadImage(config::ConfigParameter& image, reader::BlockCommands& commands,
                          Pacer& pacer, TransferObserver& observer) {
    Run run(TransferKind::Load, pacer, observer);
    // Read in place: after a failure the blocks read so far stay in the image, and a refused
    // read leaves the reply's bytes in its block.
    return run.finish(run.eachBlock(Command::Read, [&](std::size_t block) {
        return commands.readBlock(blockAddress(block), blockOf(image, block));
    }));
}

} // namespace transfer
