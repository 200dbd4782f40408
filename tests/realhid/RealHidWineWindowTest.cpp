// The window of veltrane.exe through Wine's own HID stack (winebus over hidraw, then HID.DLL and
// SetupAPI), against a reader that the hidraw emulator serves in a private mount namespace:
// made in this program's process, as the program makes it, with the system's HID.DLL. The test
// presses its buttons and reads what the reader saw from the emulator's output folder.

#include "tests/realhid/CliCase.h"

#include "tests/win32/WindowDriving.h"

#include "win32/MainWindow.h"

#include "config/ConfigParameter.h"
#include "config/Settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace realhid;

using RealHidWineWindow = CliCase;

// Emulator: one reader.
TEST_F(RealHidWineWindow, DownloadThenLoadLeaveTheWindowsImageOnTheReader) {
    win32::initCommonControls();
    win32::MainWindow window;
    window.created();
    SetWindowTextW(window.control("EditPrefixISO1"), L"AB");
    click(window.control("CheckBoxJISLRC2"));
    config::ConfigParameter expected = config::DefaultConfig;
    expected[config::trackPrefixOffset(config::ISO, 1)] = 'A';
    expected[config::trackPrefixOffset(config::ISO, 1) + 1] = 'B';
    expected[config::trackFormatFlagsOffset(config::JIS, 2)] = 0x90;
    const std::string expectedImage(expected.begin(), expected.end());

    click(window.control("ButtonDownload"));
    EXPECT_EQ(image("image_after.bin"), expectedImage);
    // What the load reads is shown: the changes made since are undone.
    SetWindowTextW(window.control("EditPrefixISO1"), L"ZZ");
    click(window.control("ButtonLoad"));

    const std::vector<std::string> expectedLog = {
        "==> Reload Default ConfigParameter !",      "    OK!",  "",
        "==> Download ConfigParameter To Reader...", "     OK!", "",
        "==>Load ConfigParameter From Reader...",    "     OK!", ""};
    EXPECT_EQ(editLines(window.control("Memo1")), expectedLog);
    EXPECT_EQ(commands("hidraw0"), writesOf(expectedImage) + reads());
    EXPECT_EQ(image("image_after.bin"), expectedImage);
    EXPECT_EQ(config::ConfigBuffer, expected);
    EXPECT_EQ(SendMessageW(window.control("CheckBoxJISLRC2"), BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(window.handle(), WM_CLOSE, 0, 0);
}

} // namespace
