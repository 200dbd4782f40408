// What the window does when its buttons are pressed, on the simulated bus behind the Windows
// link: the log's lines, the commands the reader took, and the reader's image.
#include "WindowTestSupport.h"

#include "tests/profile/ProfileImages.h"
#include "tests/reader/windows/SimulatedWindowsBus.h"

#include "config/ConfigParameter.h"
#include "config/Settings.h"
#include "reader/HidLibrary.h"
#include "reader/ReaderConnection.h"
#include "reader/ReaderLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

const Lines resetLines = {"==> Reload Default ConfigParameter !", "    OK!", ""};
const Lines downloaded = {"==> Download ConfigParameter To Reader...", "     OK!", ""};
const Lines loaded = {"==>Load ConfigParameter From Reader...", "     OK!", ""};
const Lines downloadFailed = {"==> Download ConfigParameter To Reader...", "     Error!", ""};

Lines operator+(Lines first, const Lines& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::string commandsOf(const winsim::SimulatedWindowsBus& bus) {
    std::string sent;
    for (const auto& [name, frame] : bus.commands()) {
        sent += reader::frameCommand(frame);
    }
    return sent;
}

class WindowBehaviour : public ::testing::Test {
protected:
    static void SetUpTestSuite() { win32::initCommonControls(); }

    // The window as the program makes it: built, then its HID library bound.
    void open() {
        window.emplace(form::WindowSeams{clock, reader::HidLibraryFile});
        window->created();
    }
    void TearDown() override {
        if (window) {
            SendMessageW(window->handle(), WM_CLOSE, 0, 0);
            window.reset();
        }
        pumpMessages(); // the quit that the close posts
    }

    int plugReader(const config::ConfigParameter& image) {
        winsim::Device device = winsim::reader("rdr");
        device.image = image;
        return bus.add(device);
    }

    void click(std::string_view button) { ::click(window->control(button)); }

    HoldRecorder clock;
    winsim::SimulatedWindowsBus bus;
    std::optional<win32::MainWindow> window;
};

TEST_F(WindowBehaviour, DownloadWritesTheSettingsShownIntoTheReader) {
    const int index = plugReader(randomImage(1));
    open();
    // A setting changed as the operator would: the reader must get it.
    click("CheckBoxBeep");
    config::ConfigParameter expected = config::DefaultConfig;
    config::Settings settings = config::decodeSettings(expected);
    settings["CheckBoxBeep"] = !settings.flag("CheckBoxBeep");
    config::encodeSettings(settings, expected);

    click("ButtonDownload");

    EXPECT_EQ(logLines(*window), resetLines + downloaded);
    EXPECT_EQ(commandsOf(bus), "e" + std::string(32, 'w'));
    EXPECT_EQ(bus.device(index).image, expected);
    EXPECT_FALSE(IsWindowVisible(window->control("ProgressBar1")));
}

TEST_F(WindowBehaviour, LoadShowsTheReadersImage) {
    plugReader(randomImage(2));
    open();

    click("ButtonLoad");

    EXPECT_EQ(logLines(*window), resetLines + loaded);
    EXPECT_EQ(commandsOf(bus), std::string(32, 'r'));
    // What the controls show now is what the reader holds, as far as settings reach.
    click("ButtonDownload");
    EXPECT_EQ(bus.device(0).image, config::reencoded(randomImage(2)));
}

TEST_F(WindowBehaviour, DefaultShowsTheDefaultsAgainAndClearEmptiesTheLog) {
    plugReader(randomImage(3));
    open();
    click("ButtonLoad");

    click("ButtonDefault");
    EXPECT_EQ(logLines(*window), resetLines + loaded + resetLines);
    click("ButtonDownload");
    EXPECT_EQ(bus.device(0).image, config::DefaultConfig);

    click("ButtonStop");
    EXPECT_EQ(logLines(*window), Lines{});
    EXPECT_EQ(GetFocus(), window->control("Memo1"));
}

TEST_F(WindowBehaviour, ARefusingReaderFailsAfterTheOneSecondPause) {
    plugReader(config::DefaultConfig);
    bus.failedReplyReads.insert(0);
    open();

    click("ButtonDownload");

    EXPECT_EQ(logLines(*window), resetLines + downloadFailed);
    ASSERT_FALSE(clock.holds.empty());
    EXPECT_EQ(clock.holds.back(), std::chrono::milliseconds(1000));
    EXPECT_EQ(commandsOf(bus), "e");
}

TEST_F(WindowBehaviour, AReaderLockedByAnotherProgramIsNotWritten) {
    plugReader(config::DefaultConfig);
    open();
    std::optional<reader::ReaderLock> other;
    // Held on a thread of its own, as another program would hold it.
    std::thread([&] {
        other.emplace(reader::ReaderLock::tryTake(reader::ListReaders().at(0).path));
    }).join();
    ASSERT_TRUE(other->held());

    click("ButtonDownload");

    EXPECT_EQ(logLines(*window), resetLines + downloadFailed);
    EXPECT_EQ(commandsOf(bus), "");
}

// Alt with a button's underlined letter presses it, through the dialog keys of the loop.
TEST_F(WindowBehaviour, AltWithTheUnderlinedLetterPressesTheButton) {
    plugReader(config::DefaultConfig);
    open();
    ShowWindow(window->handle(), SW_SHOWNA);
    MSG alt{window->control("Memo1"), WM_SYSCHAR, L'c', 1 << 29, 0, {}};

    EXPECT_TRUE(IsDialogMessageW(window->handle(), &alt));
    pumpMessages();

    EXPECT_EQ(logLines(*window), Lines{});
}

// Without a HID.DLL to load: the information box, a top-level dialog with the text, before the
// window is shown; once it is dismissed the window works on without a reader.
TEST_F(WindowBehaviour, AMissingHidLibraryIsToldInTheInformationBox) {
    bus.hidDllPresent = false;
    std::atomic<bool> done = false;
    std::string title;
    std::string text;
    std::jthread watcher([&] {
        // A hang guard only: the box is looked for until it is found.
        for (int tries = 0; tries < 3000 && !done; ++tries) {
            HWND box = nullptr;
            EnumWindows(
                [](HWND candidate, LPARAM found) -> BOOL {
                    DWORD process = 0;
                    GetWindowThreadProcessId(candidate, &process);
                    wchar_t name[16] = {};
                    GetClassNameW(candidate, name, 16);
                    if (process == GetCurrentProcessId() && std::wstring(name) == L"#32770" &&
                        IsWindowVisible(candidate)) {
                        *reinterpret_cast<HWND*>(found) = candidate;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&box));
            if (box) {
                title = windowTextUtf8(box);
                EnumChildWindows(
                    box,
                    [](HWND child, LPARAM found) -> BOOL {
                        wchar_t name[16] = {};
                        GetClassNameW(child, name, 16);
                        const std::string said = windowTextUtf8(child);
                        if (std::wstring(name) == L"Static" && !said.empty()) {
                            *reinterpret_cast<std::string*>(found) = said;
                        }
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&text));
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                done = true;
            }
            Sleep(10);
        }
    });

    open();
    done = true;
    watcher.join();
    EXPECT_FALSE(IsWindowVisible(window->handle()));

    EXPECT_EQ(title, "Information");
    EXPECT_EQ(text, "Couldn't find one or more HID entry points!");
    EXPECT_EQ(reader::HidLibrary, nullptr);
    click("ButtonLoad");
    const Lines loadFailed = {"==>Load ConfigParameter From Reader...", "     Error!", ""};
    EXPECT_EQ(logLines(*window), resetLines + loadFailed);
}

} // namespace
