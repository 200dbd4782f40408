#pragma once

#include <chrono>

namespace form {

// The time the reader's pauses are counted in, and the way they are held. The window and
// veltranectl hold them on the system's clock; a test or a benchmark gives its own.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
    // Returns once end has come, not before.
    virtual void holdUntil(TimePoint end) = 0;
};

// The system's monotonic clock. A hold sleeps to just short of its end and waits out the rest
// awake: the system wakes a sleeper some tens of microseconds after the time asked for, and
// later on a busy machine, which over the 32 gaps of a transfer would add up.
class SteadyClock final : public Clock {
public:
    // How long before a hold's end the sleep ends.
    static constexpr std::chrono::microseconds WakeAhead{500};

    TimePoint now() override;
    void holdUntil(TimePoint end) override;
};

// The one system clock, for whoever has no clock of its own.
Clock& steadyClock();

} // namespace form
