#pragma once

#include "config/ConfigParameter.h"

#include <chrono>
#include <cstdint>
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

// The reader's block commands; results as the command exchange gives them (0 is success).
class BlockCommands {
public:
    virtual ~BlockCommands() = default;
    virtual int erase(std::uint16_t address) = 0;
    virtual int writeBlock(std::uint16_t address,
                           std::span<const std::uint8_t, config::BlockSize> data) = 0;
    virtual int readBlock(std::uint16_t address,
                          std::span<std::uint8_t, config::BlockSize> data) = 0;
};

// The block commands of the connected reader.
class ReaderBlockCommands final : public BlockCommands {
public:
    int erase(std::uint16_t address) override;
    int writeBlock(std::uint16_t address,
                   std::span<const std::uint8_t, config::BlockSize> data) override;
    int readBlock(std::uint16_t address, std::span<std::uint8_t, config::BlockSize> data) override;
};

inline const std::string DownloadHeader = "==> Download ConfigParameter To Reader...";
inline const std::string LoadHeader = "==>Load ConfigParameter From Reader...";
inline const std::string TransferOk = "     OK!";
inline const std::string TransferError = "     Error!";

inline constexpr std::chrono::milliseconds BlockPause{10};
inline constexpr std::chrono::milliseconds ErrorPause{1000};

// Erase, then the 32 blocks of image; true when every command succeeded.
bool downloadImage(const config::ConfigParameter& image, BlockCommands& reader, TransferView& view);

// Reads the 32 blocks into image, stopping at the first failure; true when all were read.
bool loadImage(config::ConfigParameter& image, BlockCommands& reader, TransferView& view);

} // namespace transfer
