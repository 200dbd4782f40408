#pragma once

// The window's own texts, in UTF-8, exactly as the window shows them: blanks are part of them.

#include <array>
#include <string_view>

namespace form::text {

inline constexpr std::string_view WindowCaption = "Veltrane";

// The three lines of a reset to defaults. Its "OK!" has four blanks, one fewer than a
// transfer's.
inline constexpr std::array<std::string_view, 3> ResetLines = {
    "==> Reload Default ConfigParameter !", "    OK!", ""};

inline constexpr std::string_view DownloadHeader = "==> Download ConfigParameter To Reader...";
inline constexpr std::string_view LoadHeader = "==>Load ConfigParameter From Reader...";
inline constexpr std::string_view TransferOk = "     OK!";
inline constexpr std::string_view TransferError = "     Error!";
// Closes each group of lines in the log.
inline constexpr std::string_view GroupEnd = "";

// The one dialog: an information box with one OK button, when the HID library cannot be loaded.
inline constexpr std::string_view InformationTitle = "Information";
inline constexpr std::string_view MissingHidLibrary = "Couldn't find one or more HID entry points!";

} // namespace form::text
