// The stop handlers on their own, each in a child process of the test's (a death test), as they
// change how the whole process answers a signal.

#include "cli/StopSignals.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void say(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

TEST(StopSignalsDeathTest, OutsideAnyHoldAStopEndsTheProcessAtOnce) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                cli::installStopHandlers();
                raise(signal);
                say("went on");
                std::exit(0);
            },
            testing::KilledBySignal(signal), "^$");
    }
}

// While a file is put in place the stop waits, and then ends the process as it would have.
TEST(StopSignalsDeathTest, ADeferredStopHappensWhenTheLastHoldEnds) {
    EXPECT_EXIT(
        {
            cli::installStopHandlers();
            {
                const cli::DeferredStop outer;
                {
                    const cli::DeferredStop inner;
                    raise(SIGTERM);
                    raise(SIGINT);
                    say("inner done;");
                }
                say("outer done;");
            }
            say("went on");
            std::exit(0);
        },
        testing::KilledBySignal(SIGTERM), "^inner done;outer done;$");
}

// A held stop is only noted: the holder finishes and exits as it means to.
TEST(StopSignalsDeathTest, AHeldStopIsNotedForTheHolder) {
    EXPECT_EXIT(
        {
            cli::installStopHandlers();
            cli::HeldStop hold("not restored", "");
            raise(SIGHUP);
            raise(SIGTERM); // only the first is noted
            const auto asked = hold.release();
            say("asked: " + asked.value_or("none"));
            std::exit(3);
        },
        testing::ExitedWithCode(3),
        "^veltranectl: SIGHUP: stopping once the reader is verified or restored\nasked: SIGHUP$");
}

// A second SIGINT ends the process at once, exit 5, saying what it was given to say.
TEST(StopSignalsDeathTest, ASecondInterruptAbortsAHold) {
    EXPECT_EXIT(
        {
            cli::installStopHandlers();
            const cli::HeldStop hold("its backup is B", "{\"exit_code\": 5}\n");
            raise(SIGTERM);
            raise(SIGINT);
            say("went on");
            std::exit(0);
        },
        testing::ExitedWithCode(5),
        "^veltranectl: SIGTERM: stopping once the reader is verified or restored\n"
        "veltranectl: its backup is B\n$");
}

TEST(StopSignalsDeathTest, AClosedPipeIsAFailedWriteNotAStop) {
    EXPECT_EXIT(
        {
            cli::installStopHandlers();
            int ends[2];
            if (pipe(ends) != 0) {
                std::exit(1);
            }
            close(ends[0]);
            const bool failed = write(ends[1], "x", 1) < 0 && errno == EPIPE;
            std::exit(failed ? 7 : 1);
        },
        testing::ExitedWithCode(7), "");
}

// A signal ignored before the program started (nohup) stays ignored.
TEST(StopSignalsDeathTest, AnIgnoredSignalStaysIgnored) {
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            cli::installStopHandlers();
            raise(SIGHUP);
            std::exit(4);
        },
        testing::ExitedWithCode(4), "");
}

} // namespace
