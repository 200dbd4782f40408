/*
 * Spaces block commands: waitBeforeBlock sleeps until reader::BlockCommandGap has passed since the
 * last exchangeEnded call, or since construction before the first.
 */
#include "cli/ReaderPacer.h"

#include "reader/ReaderProtocol.h"

#include <thread>

namespace cli {

ReaderPacer::ReaderPacer()
    : lastExchange_(std::chrono::steady_clock::now()) {}

void ReaderPacer::exchangeEnded() {
    lastExchange_ = std::chrono::steady_clock::now();
}

void ReaderPacer::waitBeforeBlock() {
    std::this_thread::sleep_until(lastExchange_ + reader::BlockCommandGap);
}

} // namespace cli
