#pragma once

#include "config/ConfigParameter.h"
#include "reader/CommandResult.h"
#include "reader/ReaderProtocol.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace transfer {

// What a transfer shows the operator; the window implements it.
class TransferView {
public:
    virtual ~TransferView() = default;
    virtual void appendLog(const std::string& line) = 0;
    virtual void showProgress() = 0; // position 0, shown
    virtual void stepProgress() = 0; // one step (3 points)
    virtual void hideProgress() = 0; // position 0, hidden
    virtual void pause(std::chrono::milliseconds duration) = 0;
    // A load read all 32 blocks: the view shows the new image (between "OK!" and the empty line).
    virtual void imageLoaded() = 0;
};

// The reader's block commands, with the results the command exchange gives.
class BlockCommands {
public:
    virtual ~BlockCommands() = default;
    [[nodiscard]] virtual reader::CommandResult erase(std::uint16_t address) = 0;
    [[nodiscard]] virtual reader::CommandResult
    writeBlock(std::uint16_t address, std::span<const std::uint8_t, config::BlockSize> data) = 0;
    [[nodiscard]] virtual reader::CommandResult
    readBlock(std::uint16_t address, std::span<std::uint8_t, config::BlockSize> data) = 0;
};

// The block commands of the connected reader.
class ReaderBlockCommands final : public BlockCommands {
public:
    reader::CommandResult erase(std::uint16_t address) override;
    reader::CommandResult
    writeBlock(std::uint16_t address,
               std::span<const std::uint8_t, config::BlockSize> data) override;
    reader::CommandResult readBlock(std::uint16_t address,
                                    std::span<std::uint8_t, config::BlockSize> data) override;
};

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

inline const std::string DownloadHeader = "==> Download ConfigParameter To Reader...";
inline const std::string LoadHeader = "==>Load ConfigParameter From Reader...";
inline const std::string TransferOk = "     OK!";
inline const std::string TransferError = "     Error!";

inline constexpr std::chrono::milliseconds BlockPause{10};
inline constexpr std::chrono::milliseconds ErrorPause{1000};

// Erase, then the 32 blocks of image, stopping at the first command that fails.
[[nodiscard]] TransferOutcome downloadImage(const config::ConfigParameter& image,
                                            BlockCommands& reader, TransferView& view);

// Reads the 32 blocks into image, stopping at the first failure.
[[nodiscard]] TransferOutcome loadImage(config::ConfigParameter& image, BlockCommands& reader,
                                        TransferView& view);

} // namespace transfer
