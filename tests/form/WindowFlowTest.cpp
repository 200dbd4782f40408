// What the window does, event by event, against a view that records every call and a simulated
// reader, with its pauses taken from a clock on which no time passes but in them.
#include "SimulatedReader.h"

#include "form/Clock.h"
#include "form/Texts.h"
#include "form/WindowFlow.h"
#include "form/WindowView.h"

#include "config/ConfigParameter.h"
#include "config/Settings.h"
#include "reader/ReaderConnection.h"
#include "reader/ReaderLock.h"
#include "tests/profile/ProfileImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

std::string logged(std::string_view line) {
    return "log \"" + std::string(line) + "\"";
}

// Every call of the flow's into the view, in order, in the same list as the clock's.
class RecordingView final : public form::WindowView {
public:
    explicit RecordingView(Events& events)
        : events_(events) {}

    // What the controls hold: readSettings gives it, showSettings sets it.
    config::Settings controls = config::decodeSettings(config::DefaultConfig);
    // Runs when a line is appended, after it is recorded.
    std::function<void(std::string_view)> onLine;
    // Throws from showSettings, as a view whose control is gone would.
    bool failToShow = false;

    void appendLogLine(std::string_view line) override {
        events_.push_back(logged(line));
        if (onLine) {
            onLine(line);
        }
    }
    void clearLog() override { events_.push_back("clear log"); }
    void focusLog() override { events_.push_back("focus log"); }
    void showProgress() override { events_.push_back("show progress"); }
    void stepProgress() override { events_.push_back("step progress"); }
    void hideProgress() override { events_.push_back("hide progress"); }
    void showSettings(const config::Settings& settings) override {
        events_.push_back("show settings");
        if (failToShow) {
            throw std::runtime_error("the window has no bound control EditPostStr");
        }
        controls = settings;
    }
    config::Settings readSettings() override {
        events_.push_back("read settings");
        return controls;
    }
    void showInformation(std::string_view title, std::string_view text) override {
        events_.push_back("information " + std::string(title) + ": " + std::string(text));
    }

private:
    Events& events_;
};

// No time passes but in holds; every reading of the time and every hold is recorded.
class RecordingClock final : public form::Clock {
public:
    explicit RecordingClock(Events& events)
        : events_(events) {}

    TimePoint now() override {
        events_.push_back("now");
        return now_;
    }
    void holdUntil(TimePoint end) override {
        const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(end - now_);
        events_.push_back("hold " + std::to_string(held.count()) + " ms");
        now_ = end;
    }

private:
    Events& events_;
    TimePoint now_{};
};

// --- The expected events, piece by piece ---------------------------------------------------------

Events operator+(Events head, const Events& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

Events times(int count, const Events& piece) {
    Events all;
    for (int i = 0; i < count; ++i) {
        all = all + piece;
    }
    return all;
}

// The pause counts from the start, taken before the bar is painted.
Events started(std::string_view header) {
    return {"now", "show progress", logged(header)};
}

// A command went through: its end is taken before the bar steps.
const Events commandDone = {"now", "step progress"};
// A block command: its gap, then the command.
const Events blockDone = Events{"hold 10 ms"} + commandDone;
const Events blockFailed = {"hold 10 ms", "now"};

const Events succeeded = {logged(form::text::TransferOk), logged(form::text::GroupEnd),
                          "hide progress"};
// The pause comes before the error line, while the bar still shows.
const Events failed = {"hold 1000 ms", logged(form::text::TransferError),
                       logged(form::text::GroupEnd), "hide progress"};

const Events download = Events{"read settings"} + started(form::text::DownloadHeader);
const Events load = started(form::text::LoadHeader);

Events reset() {
    Events events = {"show settings"};
    for (const std::string_view line : form::text::ResetLines) {
        events.push_back(logged(line));
    }
    return events;
}

const std::string missingLibrary = "information " + std::string(form::text::InformationTitle) +
                                   ": " + std::string(form::text::MissingHidLibrary);

// --- The cases ---------------------------------------------------------------------------------

enum class Action { StartUp, Download, Load, Default, Clear };
enum class Bus { Reader, NoReader, NoLibrary };

struct FlowCase {
    const char* name;
    Action action;
    Bus bus;
    int failingExchange; // whose reply cannot be read; -1 for none
    Events expected;
};

void PrintTo(const FlowCase& flowCase, std::ostream* out) {
    *out << flowCase.name;
}

const config::ConfigParameter ReaderImage = randomImage(20270301);

// clang-format off
const FlowCase flowCases[] = {
    {"StartUp",               Action::StartUp,  Bus::Reader,    -1, reset()},
    // The reset comes before the library is bound, and so before its dialog.
    {"StartUpWithoutLibrary", Action::StartUp,  Bus::NoLibrary, -1, reset() + Events{missingLibrary}},
    {"Download",              Action::Download, Bus::Reader,    -1, download + commandDone + times(32, blockDone) + succeeded},
    {"DownloadFailsAtBlock5", Action::Download, Bus::Reader,     6, download + commandDone + times(5, blockDone) + blockFailed + failed},
    {"DownloadWithNoReader",  Action::Download, Bus::NoReader,  -1, download + Events{"now"} + failed},
    {"DownloadWithNoLibrary", Action::Download, Bus::NoLibrary, -1, download + Events{"now"} + failed},
    // The settings read are shown between the OK and the empty line.
    {"Load",                  Action::Load,     Bus::Reader,    -1, load + times(32, blockDone) + Events{logged(form::text::TransferOk), "show settings", logged(form::text::GroupEnd), "hide progress"}},
    {"LoadFailsAtBlock0",     Action::Load,     Bus::Reader,     0, load + blockFailed + failed},
    {"LoadFailsAtBlock31",    Action::Load,     Bus::Reader,    31, load + times(31, blockDone) + blockFailed + failed},
    {"LoadWithNoReader",      Action::Load,     Bus::NoReader,  -1, load + blockFailed + failed},
    {"Default",               Action::Default,  Bus::Reader,    -1, reset()},
    {"Clear",                 Action::Clear,    Bus::Reader,    -1, {"clear log", "focus log"}},
};
// clang-format on

class WindowFlowTest : public testing::Test {
protected:
    void SetUp() override {
        config::ConfigBuffer.fill(0x5A);
        makeFlow();
    }

    void TearDown() override { flow->releaseHidLibrary(); }

    // The window's flow on the bus's library; what its making recorded is forgotten.
    void makeFlow() {
        flow.emplace(view, form::WindowSeams{clock, bus.hidLibraryFile()});
        events.clear();
    }

    // Starts the window as its front end does, the events of it forgotten.
    void startUp() {
        flow->resetToDefaults();
        flow->bindHidLibrary();
        events.clear();
    }

    SimulatedReader bus;
    Events events;
    RecordingView view{events};
    RecordingClock clock{events};
    std::optional<form::WindowFlow> flow;
};

class EveryFlow : public WindowFlowTest, public testing::WithParamInterface<FlowCase> {};

TEST_P(EveryFlow, ShowsItsEventsInOrder) {
    const FlowCase& flowCase = GetParam();
    if (flowCase.bus == Bus::NoLibrary) {
        bus.removeLibrary();
        makeFlow();
    }
    if (flowCase.bus == Bus::Reader) {
        bus.plug(ReaderImage);
    }
    if (flowCase.failingExchange >= 0) {
        bus.failReplyRead(flowCase.failingExchange);
    }
    if (flowCase.action != Action::StartUp) {
        startUp();
    }
    view.controls["EditPostStr"] = std::string("POST");
    const config::Settings shownBefore = view.controls;

    switch (flowCase.action) {
    case Action::StartUp:
        flow->resetToDefaults();
        flow->bindHidLibrary();
        break;
    case Action::Download:
        flow->download();
        break;
    case Action::Load:
        flow->load();
        break;
    case Action::Default:
        flow->resetToDefaults();
        break;
    case Action::Clear:
        flow->clear();
        break;
    }

    EXPECT_EQ(events, flowCase.expected);
    // What each left behind: a complete download wrote the settings shown into the reader, a
    // complete load shows the reader's; a failed load shows what it showed before.
    const bool complete = flowCase.bus == Bus::Reader && flowCase.failingExchange < 0;
    config::ConfigParameter encoded = config::DefaultConfig;
    config::encodeSettings(shownBefore, encoded);
    switch (flowCase.action) {
    case Action::Download:
        EXPECT_EQ(config::ConfigBuffer, encoded);
        if (complete) {
            EXPECT_EQ(bus.image(), encoded);
        }
        break;
    case Action::Load:
        EXPECT_EQ(view.controls, complete ? config::decodeSettings(ReaderImage) : shownBefore);
        break;
    case Action::StartUp:
    case Action::Default:
        EXPECT_EQ(config::ConfigBuffer, config::DefaultConfig);
        EXPECT_EQ(view.controls, config::decodeSettings(config::DefaultConfig));
        break;
    case Action::Clear:
        EXPECT_EQ(view.controls, shownBefore);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowFlow, EveryFlow, testing::ValuesIn(flowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The reader stays locked against other programs until the transfer's end is in the log.
TEST_F(WindowFlowTest, TheReaderIsHeldUntilTheEndIsLogged) {
    bus.plug(ReaderImage);
    startUp();
    std::optional<reader::LockStatus> atTheEnd;
    std::string path;
    view.onLine = [&](std::string_view line) {
        if (line == form::text::GroupEnd) {
            path = reader::ListReaders().at(0).path;
            atTheEnd = reader::ReaderLock::tryTake(path).status();
        }
    };

    flow->download();

    EXPECT_EQ(atTheEnd, reader::LockStatus::Busy);
    EXPECT_TRUE(reader::ReaderLock::tryTake(path).held());
}

// An exception from showing what a load read is not the flow's to handle: it reaches the front
// end's handler, whose backstop shows it.
TEST_F(WindowFlowTest, AnExceptionFromShowingTheLoadedSettingsReachesTheCaller) {
    bus.plug(ReaderImage);
    startUp();
    view.failToShow = true;

    EXPECT_THROW(flow->load(), std::runtime_error);

    const Events end(events.end() - 2, events.end());
    EXPECT_EQ(end, (Events{logged(form::text::TransferOk), "show settings"}));
    EXPECT_EQ(config::ConfigBuffer, ReaderImage);
}

} // namespace
