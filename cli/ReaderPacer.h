#pragma once

#include "transfer/Transfer.h"

#include <chrono>

namespace cli {

// Keeps the reader's pace: each block command waits until reader::BlockCommandGap has passed
// since the previous exchange ended (or since the pacer was made, before the first), and no
// longer. No pause after a failure: that one is the window's own.
class ReaderPacer final : public transfer::Pacer {
public:
    ReaderPacer();

    void exchangeEnded() override;
    void waitBeforeBlock() override;

private:
    std::chrono::steady_clock::time_point lastExchange_;
};

} // namespace cli
