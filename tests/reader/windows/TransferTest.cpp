// Download and Load end to end through the Windows link: the same exchange and transfer code as
// on Linux, over HID.DLL's feature reports on the simulated bus.

#include "BoundBus.h"
#include "tests/profile/ProfileImages.h"

#include "config/ConfigParameter.h"
#include "reader/ReaderBlockCommands.h"
#include "transfer/Transfer.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

using reader::Command;
using reader::CommandResult;
using transfer::TransferFailure;

// A pacer that never waits, so the exchanges of a transfer run back to back.
class NoPause final : public transfer::Pacer {
public:
    void exchangeEnded() override {}
    void waitBeforeBlock() override {}
};

// An observer that ignores every progress report.
class Unobserved final : public transfer::TransferObserver {
public:
    void started(transfer::TransferKind) override {}
    void stepDone(std::size_t) override {}
    void finished(transfer::TransferKind, const transfer::TransferOutcome&) override {}
};

// Counts only log lines equal to the whole of call, so "HidD_GetFeature rdr" does not count a
// GetFeature on any other device.
long countOf(const winsim::SimulatedWindowsBus& bus, const std::string& call) {
    return std::ranges::count(bus.calls(), call);
}

// gtest builds a new fixture for each test, so each test has its own bus and its exchanges are
// counted from 0.
class WindowsTransferTest : public ::testing::Test {
protected:
    transfer::TransferOutcome download(const config::ConfigParameter& image) {
        return transfer::downloadImage(image, commands, pacer, observer);
    }
    transfer::TransferOutcome load(config::ConfigParameter& image) {
        return transfer::loadImage(image, commands, pacer, observer);
    }

    BoundBus bus;
    reader::ReaderBlockCommands commands;
    NoPause pacer;
    Unobserved observer;
};

TEST_F(WindowsTransferTest, DownloadThenLoadCarryTheImageBothWays) {
    bus.add(winsim::keyboard("kbd"));
    const int reader = bus.add(winsim::reader("rdr"));
    const config::ConfigParameter image = randomImage(3);

    EXPECT_TRUE(download(image).succeeded());
    EXPECT_EQ(bus.device(reader).image, image);

    config::ConfigParameter loaded{};
    EXPECT_TRUE(load(loaded).succeeded());
    EXPECT_EQ(loaded, image);

    // One erase, 32 writes, 32 reads, over one connection found by one search.
    const auto& sent = bus.commands();
    // 65 = 1 erase + 32 writes + 32 reads. So sent[32] is the last write, of block 31 at 31 × 16 =
    // 0x01F0, and sent[64] is the last read.
    ASSERT_EQ(sent.size(), 65u);
    EXPECT_EQ(reader::frameCommand(sent[0].second), 'e');
    EXPECT_EQ(reader::frameCommand(sent[32].second), 'w');
    EXPECT_EQ(reader::frameAddress(sent[32].second), 0x01F0);
    EXPECT_EQ(reader::frameCommand(sent[64].second), 'r');
    EXPECT_EQ(countOf(bus, "HidD_GetHidGuid"), 1);
    // One reply read per exchange, and a single HidD_GetHidGuid shows that one search served both
    // transfers.
    EXPECT_EQ(countOf(bus, "HidD_GetFeature rdr"), 65);
    expectHeldOnly(bus, {"rdr"});
}

TEST_F(WindowsTransferTest, AFailedSendReconnectsAndTheDownloadGoesOn) {
    const int reader = bus.add(winsim::reader("rdr"));
    bus.failedSends = {3}; // the write of block 2

    EXPECT_TRUE(download(randomImage(3)).succeeded());

    EXPECT_EQ(bus.device(reader).image, randomImage(3));
    // The failed send closed the reader's handle and a second search found it again. The image
    // still matches, so block 2 reached the reader after the reconnect.
    EXPECT_EQ(countOf(bus, "HidD_GetHidGuid"), 2);
    EXPECT_EQ(countOf(bus, "CloseHandle rdr"), 1);
    expectHeldOnly(bus, {"rdr"});
}

TEST_F(WindowsTransferTest, AFailedReplyReadEndsTheLoadAndTheNextOneConnectsAgain) {
    bus.add(winsim::reader("rdr"));
    bus.failedReplyReads = {5}; // block 5

    config::ConfigParameter loaded{};
    const transfer::TransferOutcome failed = load(loaded);
    // The load has no erase, so exchange 5 is the read of block 5.
    EXPECT_EQ(failed.failure, (TransferFailure{Command::Read, 5, CommandResult::ReplyNotRead}));
    expectHeldOnly(bus, {});

    // Exchanges go on counting from 6 here, past the failing one, so this load runs through after
    // a fresh search.
    EXPECT_TRUE(load(loaded).succeeded());
    // The reader was never written, so it still holds the default image.
    EXPECT_EQ(loaded, config::DefaultConfig);
    EXPECT_EQ(countOf(bus, "HidD_GetHidGuid"), 2);
    expectHeldOnly(bus, {"rdr"});
}

TEST_F(WindowsTransferTest, AReaderThatOpensForQueriesOnlyStillTakesTheDownload) {
    winsim::Device queryOnly = winsim::reader("rdr");
    queryOnly.opens = winsim::Opens::QueryOnly;
    const int reader = bus.add(queryOnly);

    EXPECT_TRUE(download(randomImage(3)).succeeded());

    // "0" means the reader was opened with access 0, yet its feature reports still carried the
    // download.
    EXPECT_EQ(bus.lastAccess(reader), "0");
    EXPECT_EQ(bus.device(reader).image, randomImage(3));
}

TEST_F(WindowsTransferTest, WithNoReaderTheDownloadStopsAtTheEraseNotSent) {
    bus.add(winsim::keyboard("kbd"));

    const transfer::TransferOutcome outcome = download(randomImage(3));

    EXPECT_EQ(outcome.failure,
              (TransferFailure{Command::Erase, std::nullopt, CommandResult::NotSent}));
    // The keyboard is never sent anything. The failure names no block, since the erase has none.
    EXPECT_EQ(countOf(bus, "HidD_SetFeature kbd"), 0);
    expectHeldOnly(bus, {});
}

} // namespace
