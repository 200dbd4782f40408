#pragma once

// Where write keeps the image that it read from each reader before changing it, so that the
// reader can be put back as it was: raw images, one file per write and reader.

#include "config/ConfigParameter.h"
#include "reader/HidLink.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace cli {

// $XDG_STATE_HOME/veltrane/backups, or ~/.local/state/veltrane/backups where XDG_STATE_HOME is
// unset or not absolute (on Windows, without HOME, under %LOCALAPPDATA%); made if absent, the
// last folder 0700 whatever the umask. Throws Failure (BadUsage) when there is no such folder
// and it cannot be made.
std::filesystem::path backupFolder();

// "SN-0042-20250131T235959Z": the reader's serial, or where it reports none its path, each byte
// but a letter, a digit, '.' and '-' written as '_'; then the time, in UTC.
std::string backupStem(const reader::ReaderCandidate& reader,
                       std::chrono::system_clock::time_point when);

// Writes image atomically into folder as a backup of the reader taken now, 0600 whatever the
// umask, under a name that nothing there has yet (a second backup in the same second gets "-2",
// and so on), and returns its path. Throws std::system_error when it cannot be written.
std::filesystem::path saveBackup(const std::filesystem::path& folder,
                                 const reader::ReaderCandidate& reader,
                                 const config::ConfigParameter& image);

} // namespace cli
