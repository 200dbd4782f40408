// The small pieces of the command line on their own: exit-code priority, the progress bar, the
// device strings.

#include "cli/ExitCode.h"
#include "cli/ProgressBar.h"
#include "cli/TextConversion.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using cli::ExitCode;

// 5, then 4, then 6, then 3, then 0, whatever the order the readers came in.
TEST(ExitCode, TheHighestInPriorityWins) {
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
    for (std::size_t i = 0; i < cli::ExitCodeMeanings.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(cli::ExitCodeMeanings[i].code), i);
        EXPECT_FALSE(cli::ExitCodeMeanings[i].meaning.empty());
    }
}

TEST(ProgressBar, DrawsOneMarkPerBlockAndClearsTheLine) {
    std::ostringstream terminal;
    cli::ProgressBar bar(terminal, true);

    bar.started(transfer::TransferKind::Load);
    EXPECT_EQ(terminal.str(), "\rReading [" + std::string(32, ' ') + "] 0/32");
    terminal.str("");
    bar.stepDone(8);
    EXPECT_EQ(terminal.str(),
              "\rReading [" + std::string(8, '#') + std::string(24, ' ') + "] 8/32");
    terminal.str("");
    bar.finished(transfer::TransferKind::Load, {});
    EXPECT_EQ(terminal.str(), "\r" + std::string(56, ' ') + "\r");

    terminal.str("");
    bar.started(transfer::TransferKind::Download);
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

    EXPECT_EQ(terminal.str(), "");
}

TEST(TextConversion, GivesTheDevicesStringsInUtf8) {
    EXPECT_EQ(cli::toUtf8(L""), "");
    EXPECT_EQ(cli::toUtf8(L"Card reader"), "Card reader");
    EXPECT_EQ(cli::toUtf8(L"\u00DC\u20AC\U0001F600"), "\u00DC\u20AC\U0001F600");
    // What a device reports is never trusted to be well-formed.
    EXPECT_EQ(cli::toUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\uFFFD");
}

} // namespace
