#pragma once

#include "form/Clock.h"

#include "transfer/Transfer.h"

#include <chrono>

namespace form {

// The pause before a failed transfer is reported, counted from the failed exchange's end.
inline constexpr std::chrono::milliseconds FailurePause{1000};

// The reader's pace, the same for the window and veltranectl: each block command waits until
// reader::BlockCommandGap has passed since the previous exchange ended (since the pacer began
// counting, before the first), and no longer. Counting from the exchange's end lets a front
// end's own work after a reply, such as repainting its progress bar, fall inside the gap instead
// of lengthening it.
class GapPacer final : public transfer::Pacer {
public:
    // Begins counting at once.
    explicit GapPacer(Clock& clock = steadyClock());

    // Counts the next gap from now: where a transfer begins.
    void restart();

    void exchangeEnded() override;
    void waitBeforeBlock() override;

    // Holds FailurePause, counted like a gap: where the window reports a failed transfer.
    void pauseAfterFailure();

private:
    void holdFor(std::chrono::milliseconds pause);

    Clock& clock_;
    Clock::TimePoint from_;
};

} // namespace form
