// The small pieces of the command line on their own: exit-code priority, the progress bar, the
// device strings, the backups' names, the commands shown to the user.

#include "cli/Backups.h"
#include "cli/Descriptions.h"
#include "cli/ExitCode.h"
#include "cli/ProgressBar.h"
#include "reader/WideText.h"
#include "tests/support/ReadFile.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#ifndef _WIN32
#include "tests/support/ScopedUmask.h"

#include <sys/stat.h>
#endif

namespace {

using cli::ExitCode;

// 5, then 4, then 6, then 3, then 0, whatever the order the readers came in.
TEST(ExitCode, TheHighestInPriorityWins) {
    // The codes are listed from highest to lowest priority. j starts at i, so every pair is
    // checked both ways, each code with itself included: worse() must be symmetric and return the
    // code that comes earlier.
    const std::vector<ExitCode> order = {ExitCode::NotRestored, ExitCode::Restored,
                                         ExitCode::Unchanged, ExitCode::NoReader,
                                         ExitCode::Success};
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t j = i; j < order.size(); ++j) {
            EXPECT_EQ(cli::worse(order[i], order[j]), order[i]) << i << " " << j;
            EXPECT_EQ(cli::worse(order[j], order[i]), order[i]) << j << " " << i;
        }
    }
}

TEST(ExitCode, MeaningsFollowTheCodes) {
    // A meaning's index must equal its code's numeric value, so the table lists the codes in order
    // with no gaps, and each has a meaning that is not empty.
    for (std::size_t i = 0; i < cli::ExitCodeMeanings.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(cli::ExitCodeMeanings[i].code), i);
        EXPECT_FALSE(cli::ExitCodeMeanings[i].meaning.empty());
    }
}

TEST(ProgressBar, DrawsOneMarkPerBlockAndClearsTheLine) {
    std::ostringstream terminal;
    cli::ProgressBar bar(terminal, true);

    bar.started(transfer::TransferKind::Load);
    // A Load draws a 32-cell bar under the caption "Reading", after a carriage return, with the
    // count of blocks done.
    EXPECT_EQ(terminal.str(), "\rReading [" + std::string(32, ' ') + "] 0/32");
    terminal.str("");
    // 8 steps fill 8 of the 32 cells, one mark per block.
    bar.stepDone(8);
    EXPECT_EQ(terminal.str(),
              "\rReading [" + std::string(8, '#') + std::string(24, ' ') + "] 8/32");
    terminal.str("");
    bar.finished(transfer::TransferKind::Load, {});
    // finished blanks the line with 56 spaces between carriage returns, so later output starts at
    // column 0.
    EXPECT_EQ(terminal.str(), "\r" + std::string(56, ' ') + "\r");

    terminal.str("");
    bar.started(transfer::TransferKind::Download);
    // A step past 32 keeps the bar at 32 marks while the count follows the step, giving 33/33. The
    // buffer was not cleared after started, so it holds both draws; hence find rather than
    // equality.
    bar.stepDone(33);
    EXPECT_NE(terminal.str().find("\rWriting [" + std::string(32, '#') + "] 33/33"),
              std::string::npos)
        << terminal.str();
}

TEST(ProgressBar, DrawsNothingWhenNotShown) {
    std::ostringstream terminal;
    cli::ProgressBar bar(terminal, false);

    bar.started(transfer::TransferKind::Load);
    bar.stepDone(1);
    bar.finished(transfer::TransferKind::Load, {});

    // With shown false, nothing at all is written, not even a carriage return.
    EXPECT_EQ(terminal.str(), "");
}

TEST(TextConversion, GivesTheDevicesStringsInUtf8) {
    EXPECT_EQ(reader::toUtf8(L""), "");
    EXPECT_EQ(reader::toUtf8(L"Card reader"), "Card reader");
    // A character outside the Basic Multilingual Plane must come through whatever the width of
    // wchar_t.
    EXPECT_EQ(reader::toUtf8(L"\u00DC\u20AC\U0001F600"), "\u00DC\u20AC\U0001F600");
    // What a device reports is never trusted to be well-formed.
    EXPECT_EQ(reader::toUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\uFFFD");
}

// Quoted as in JSON, every control character escaped, whatever else a device reports kept.
TEST(DeviceText, IsQuotedWithEveryControlCharacterEscaped) {
    const std::vector<std::pair<std::wstring, std::string>> cases = {
        {L"", "\"\""},
        {L"SN-0042", "\"SN-0042\""},
        {L"M\u00FCller \u20AC", "\"M\u00FCller \u20AC\""},
        {L"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {L"\x1B]0;title\x07\x1B[2J", "\"\\u001B]0;title\\u0007\\u001B[2J\""},
        {L"a\r\nb\tc\x7F", "\"a\\u000D\\u000Ab\\u0009c\\u007F\""},
        {L"\u009B31m\u0085", "\"\\u009B31m\\u0085\""},
        {std::wstring(1, static_cast<wchar_t>(0xDC00)), "\"\uFFFD\""},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(cli::quotedDeviceText(text), quoted) << quoted;
    }
}

struct Named {
    const char* path;
    std::wstring serial;
    std::string stem;
};

TEST(Backups, AreNamedByTheSerialOrElseThePathAndTheTimeInUtc) {
    // 2025-01-31 23:59:59 UTC
    const auto when = std::chrono::system_clock::from_time_t(1738367999);
    // A stem is the serial, or the path when the serial is empty, then "-" and the UTC time as
    // YYYYMMDDTHHMMSSZ. Each byte that is unsafe in a file name becomes '_' (é gives "__"), ".."
    // becomes "_.", and a long serial is cut to 64 characters.
    for (const Named& row : std::vector<Named>{
             {"/dev/hidraw3", L"SN-0042", "SN-0042-20250131T235959Z"},
             {"/dev/hidraw3", L"", "dev_hidraw3-20250131T235959Z"},
             {"/dev/hidraw3", L"A/B c\u00E9", "A_B_c__-20250131T235959Z"}, // é is two bytes
             {"/dev/hidraw3", L"..", "_.-20250131T235959Z"},
             {"\\\\?\\hid#vid_0801&pid_0003", L"", "__hid_vid_0801_pid_0003-20250131T235959Z"},
             {"/dev/hidraw3", std::wstring(100, L'x'), std::string(64, 'x') + "-20250131T235959Z"},
         }) {
        // Only the path and the serial vary here; the ids and the other two strings stay fixed.
        const reader::ReaderCandidate reader{row.path, 0x0801, 3, L"", L"", row.serial};
        EXPECT_EQ(cli::backupStem(reader, when), row.stem);
    }
}

// A backup never takes the place of an earlier one, whatever the clock says.
TEST(Backups, NeverReplaceAnEarlierOne) {
    const TestFolder scratch{"veltranectl-backups-"};
    const auto folder = scratch.path();
    const reader::ReaderCandidate reader{"/dev/hidraw3", 0x0801, 3, L"", L"", L"SN-1"};
    // The names of this second and the next are taken already.
    const auto now = std::chrono::system_clock::now();
    std::vector<std::filesystem::path> earlier;
    // saveBackup may run in this second or the next, so both plain names are taken beforehand;
    // either way the backup must take another name, which leaves three files.
    for (const auto when : {now, now + std::chrono::seconds(1)}) {
        earlier.push_back(folder / (cli::backupStem(reader, when) + ".bin"));
        std::ofstream(earlier.back()) << "earlier";
    }
    config::ConfigParameter image{};
    image.fill(0x5A);

    const std::filesystem::path saved = cli::saveBackup(folder, reader, image);

    for (const auto& file : earlier) {
        EXPECT_EQ(readFile(file), "earlier") << file;
    }
    EXPECT_EQ(saved.parent_path(), folder);
    // 512 bytes is one whole image, every byte 0x5A as filled above.
    EXPECT_EQ(readFile(saved), std::string(512, '\x5A'));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              3);
}

// Two programs at once backing up two readers that report one serial: each backup gets a
// name of its own, and none is lost.
TEST(Backups, WrittenAtOnceNeverTakeOneName) {
    const TestFolder scratch("veltranectl-backups-");
    const reader::ReaderCandidate reader{"/dev/hidraw3", 0x0801, 3, L"", L"", L"SN-1"};
    constexpr int Writers = 8;
    constexpr int EachWrites = 12;
    std::vector<std::vector<std::filesystem::path>> saved(Writers);
    {
        // The jthreads join when this block ends, so every writer has finished before the checks.
        std::vector<std::jthread> writers;
        for (int writer = 0; writer < Writers; ++writer) {
            writers.emplace_back([&, writer] {
                config::ConfigParameter image{};
                // Each writer fills its image with its own index, so a file's content shows which
                // writer wrote it.
                image.fill(static_cast<std::uint8_t>(writer));
                for (int i = 0; i < EachWrites; ++i) {
                    saved[writer].push_back(cli::saveBackup(scratch.path(), reader, image));
                }
            });
        }
    }

    std::set<std::filesystem::path> names;
    for (int writer = 0; writer < Writers; ++writer) {
        for (const auto& file : saved[writer]) {
            names.insert(file);
            EXPECT_EQ(readFile(file), std::string(512, static_cast<char>(writer))) << file;
        }
    }
    // 96 distinct names and 96 files: no backup replaced another or went missing.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(Writers * EachWrites));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()),
                            std::filesystem::directory_iterator()),
              Writers * EachWrites);
}

#ifndef _WIN32

// A name that a link has, whether it leads somewhere or not, is taken: the link is neither
// replaced nor followed.
TEST(Backups, PassOverNamesThatLinksHave) {
    const TestFolder scratch("veltranectl-backups-");
    const auto& folder = scratch.path();
    const reader::ReaderCandidate reader{"/dev/hidraw3", 0x0801, 3, L"", L"", L"SN-1"};
    const std::string stem = cli::backupStem(reader, std::chrono::system_clock::now());
    std::ofstream(folder / "victim") << "victim";
    // A dangling link takes the plain name and a link to "victim" takes the "-2" name. Both must
    // be passed over, so the backup lands at "-3" and "victim" stays unchanged.
    std::filesystem::create_symlink("nowhere", folder / (stem + ".bin"));
    std::filesystem::create_symlink("victim", folder / (stem + "-2.bin"));
    config::ConfigParameter image{};
    image.fill(0x5A);

    const std::filesystem::path saved = cli::saveBackup(folder, reader, image);

    // Unless the clock moved on to the next second meanwhile.
    if (saved.filename().string().rfind(stem, 0) == 0) {
        EXPECT_EQ(saved.filename(), stem + "-3.bin");
    }
    EXPECT_EQ(readFile(saved), std::string(512, '\x5A'));
    EXPECT_EQ(std::filesystem::read_symlink(folder / (stem + ".bin")), "nowhere");
    EXPECT_EQ(std::filesystem::read_symlink(folder / (stem + "-2.bin")), "victim");
    EXPECT_EQ(readFile(folder / "victim"), "victim");
}

// Nobody else may put a file into the backup folder or read a backup, whatever the umask.
TEST(Backups, AreTheOwnersAlone) {
    // 0277 removes even the owner's write right; the folder must still come out as 0700 and the
    // backup as 0600. XDG_STATE_HOME points backupFolder into the scratch folder.
    for (const mode_t mask : {000, 022, 077, 0277}) {
        const TestFolder scratch("veltranectl-backups-");
        const ScopedVariable stateHome("XDG_STATE_HOME", scratch.path().c_str());
        // Made before, so that a umask that takes the owner's rights leaves it usable.
        std::filesystem::create_directory(scratch.path() / "veltrane");
        const ScopedUmask umask(mask);
        const reader::ReaderCandidate reader{"/dev/hidraw3", 0x0801, 3, L"", L"", L"SN-1"};

        const std::filesystem::path folder = cli::backupFolder();
        const std::filesystem::path saved = cli::saveBackup(folder, reader, {});

        struct stat status {};
        ASSERT_EQ(stat(folder.c_str(), &status), 0);
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
        EXPECT_EQ(status.st_mode & 07777, 0700u) << std::oct << mask;
        ASSERT_EQ(stat(saved.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u) << std::oct << mask;
    }
}

#endif

// A word of safe characters only is shown as it is. Anything else goes inside single quotes, with
// each embedded ' written as '\'' and an empty word shown as ''.
TEST(ShellWord, QuotesOnlyWhatAShellWouldReadOtherwise) {
    for (const auto& [word, shown] : std::vector<std::pair<std::string, std::string>>{
             {"/dev/hidraw3", "/dev/hidraw3"},
             {"/home/al/.local/state/veltrane/backups/SN-1-20250131T235959Z.bin",
              "/home/al/.local/state/veltrane/backups/SN-1-20250131T235959Z.bin"},
             {"/home/al/my backups/a.bin", "'/home/al/my backups/a.bin'"},
             {"it's", "'it'\\''s'"},
             {"$HOME;rm", "'$HOME;rm'"},
             {"", "''"},
         }) {
        EXPECT_EQ(cli::shellWord(word), shown) << word;
    }
}

TEST(ProgressBar, NamesEachPartOfAVerifiedWrite) {
    std::ostringstream terminal;
    cli::ProgressBar bar(terminal, true);
    std::vector<std::string> captions;
    // The caption lies between the leading carriage return and the first space.
    auto drawn = [&](transfer::TransferKind kind) {
        terminal.str("");
        bar.started(kind);
        captions.push_back(terminal.str().substr(1, terminal.str().find(' ') - 1));
    };

    // During an attempt, a Download is captioned by the attempt's kind (Writing, Retrying or
    // Restoring) and a Load by "Verifying". After attemptFinished, a Load is plain "Reading"
    // again.
    for (const auto kind : {transfer::AttemptKind::Write, transfer::AttemptKind::Retry,
                            transfer::AttemptKind::Restore}) {
        bar.attemptStarted(kind);
        drawn(transfer::TransferKind::Download);
        drawn(transfer::TransferKind::Load);
        bar.attemptFinished({kind, std::nullopt});
    }
    drawn(transfer::TransferKind::Load);

    EXPECT_EQ(captions, (std::vector<std::string>{"Writing", "Verifying", "Retrying", "Verifying",
                                                  "Restoring", "Verifying", "Reading"}));
}

} // namespace
