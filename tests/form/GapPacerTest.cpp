// The reader's pace, counted on a clock that the test moves by hand.
#include "form/GapPacer.h"
#include "form/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TimePoint = form::Clock::TimePoint;

// Time passes only when the test says so; each hold is recorded by its end, and the clock moves
// on to it.
class HandClock final : public form::Clock {
public:
    TimePoint now() override { return now_; }
    void holdUntil(TimePoint end) override {
        holds.push_back(since(end));
        if (end > now_)
            now_ = end;
    }
    void pass(std::chrono::microseconds time) { now_ += time; }
    // Where a time stands from the start of the test.
    std::chrono::microseconds since(TimePoint time) const {
        return std::chrono::duration_cast<std::chrono::microseconds>(time - TimePoint{});
    }

    std::vector<std::chrono::microseconds> holds;

private:
    TimePoint now_{};
};

struct Step {
    const char* what; // "pass N" (microseconds), "ended", "restart", "wait", "failure"
    long long micros = 0;
};

struct PaceCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::chrono::microseconds> holds; // each hold's end, from the start
};

class Pace : public testing::TestWithParam<PaceCase> {};

TEST_P(Pace, HoldsUntilTheGapAfterTheLastExchange) {
    HandClock clock;
    form::GapPacer pacer(clock);
    for (const Step& step : GetParam().steps) {
        const std::string what = step.what;
        if (what == "pass")
            clock.pass(std::chrono::microseconds(step.micros));
        else if (what == "ended")
            pacer.exchangeEnded();
        else if (what == "restart")
            pacer.restart();
        else if (what == "wait")
            pacer.waitBeforeBlock();
        else if (what == "failure")
            pacer.pauseAfterFailure();
        else
            FAIL() << what;
    }
    EXPECT_EQ(clock.holds, GetParam().holds);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(GapPacer, Pace, testing::Values(
    // Before the first exchange the gap counts from when the pacer was made.
    PaceCase{"FirstGapFromTheStart",        {{"pass", 4000}, {"wait"}},                                          {10000us}},
    PaceCase{"FromTheEndOfTheExchange",     {{"pass", 2000}, {"ended"}, {"pass", 3000}, {"wait"}},               {12000us}},
    // Work after a reply falls inside the gap; work longer than the gap holds no more.
    PaceCase{"WorkLongerThanTheGap",        {{"ended"}, {"pass", 15000}, {"wait"}, {"ended"}, {"wait"}},         {10000us, 25000us}},
    PaceCase{"EveryBlockAfterItsExchange",  {{"ended"}, {"wait"}, {"pass", 700}, {"ended"}, {"wait"}},            {10000us, 20700us}},
    PaceCase{"RestartCountsFromNow",        {{"pass", 50000}, {"restart"}, {"pass", 1000}, {"wait"}},            {60000us}},
    PaceCase{"FailurePauseFromTheExchange", {{"pass", 3000}, {"ended"}, {"pass", 400}, {"failure"}},             {1003000us}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The system's clock returns at a hold's end, never before, whether the end lies beyond the
// part it sleeps through or within it.
TEST(SteadyClock, ReturnsAtTheEndNotBefore) {
    form::Clock& clock = form::steadyClock();
    for (const auto ahead : {0us, 100us, form::SteadyClock::WakeAhead + 100us, 3000us}) {
        const TimePoint end = clock.now() + ahead;
        clock.holdUntil(end);
        EXPECT_GE(clock.now(), end) << ahead.count() << " us ahead";
    }
}

} // namespace
