/*
 * Implements the system clock: now reads steady_clock, and holdUntil sleeps until WakeAhead before
 * the end, then polls the clock until the end comes.
 */
#include "form/Clock.h"

#include <thread>

namespace form {

SteadyClock::TimePoint SteadyClock::now() {
    return std::chrono::steady_clock::now();
}

void SteadyClock::holdUntil(TimePoint end) {
    std::this_thread::sleep_until(end - WakeAhead);
    while (std::chrono::steady_clock::now() < end) {
    }
}

Clock& steadyClock() {
    static SteadyClock clock;
    return clock;
}

} // namespace form
