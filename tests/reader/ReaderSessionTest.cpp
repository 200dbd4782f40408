// A front end's hold on a reader: the lock taken before any command reaches it, and the
// reconnects kept on the reader that the session started with.

#include "SimulatedBus.h"

#include "reader/CommandExchange.h"
#include "tests/support/PrivateRuntimeDir.h"

#include <chrono>

namespace {

using reader::EraseConfig;
using reader::LockStatus;
using reader::ReaderLock;
using reader::ReaderSession;

class ReaderSessionTest : public SimulatedBusTest {
protected:
    // Whether another holder could take the reader's lock now; lets it go again at once.
    static bool lockIsFree(const std::string& path) { return ReaderLock::tryTake(path).held(); }

    PrivateRuntimeDir runtime;
};

TEST_F(ReaderSessionTest, TheWindowsSessionLocksTheReaderItOpensAndLetsGoAtTheEnd) {
    sim.add_device(ReaderVendor, 3);
    {
        const ReaderSession session;
        ASSERT_EQ(EraseConfig(0), CommandResult::Ok);
        EXPECT_FALSE(lockIsFree("/dev/simhid0"));
        EXPECT_EQ(session.refusal(), std::nullopt);
    }
    EXPECT_TRUE(lockIsFree("/dev/simhid0"));
    // Kept open for the next transfer, as before.
    EXPECT_TRUE(reader::ReaderIsOpen());
}

TEST_F(ReaderSessionTest, AReaderThatAnotherHolderHasIsNeitherOpenedNorSentTo) {
    const int first = sim.add_device(ReaderVendor, 3);
    const int second = sim.add_device(ReaderVendor, 9);
    const ReaderLock other = ReaderLock::tryTake("/dev/simhid0");
    ASSERT_TRUE(other.held());

    const ReaderSession session;
    EXPECT_EQ(EraseConfig(0), CommandResult::NotSent);
    EXPECT_EQ(EraseConfig(0), CommandResult::NotSent);

    // Not passed over for the next reader either: the session talks to none.
    EXPECT_EQ(sim.device_opens(first), 0);
    EXPECT_EQ(sim.device_opens(second), 0);
    EXPECT_EQ(sim.counters().sends, 0);
    ASSERT_TRUE(session.refusal());
    EXPECT_EQ(session.refusal()->status, LockStatus::Busy);
    EXPECT_EQ(session.refusal()->readerPath, "/dev/simhid0");
}

TEST_F(ReaderSessionTest, AReaderLeftOpenIsLockedBeforeTheNextSessionSendsToIt) {
    const int reader = sim.add_device(ReaderVendor, 3);
    {
        const ReaderSession session;
        ASSERT_EQ(EraseConfig(0), CommandResult::Ok);
    }
    ASSERT_TRUE(reader::ReaderIsOpen());
    {
        const ReaderLock other = ReaderLock::tryTake("/dev/simhid0");
        const ReaderSession session;
        EXPECT_FALSE(reader::ReaderIsOpen());
        EXPECT_EQ(EraseConfig(0), CommandResult::NotSent);
        EXPECT_EQ(sim.command_count(), 1);
    }
    const ReaderSession session;
    EXPECT_EQ(EraseConfig(0), CommandResult::Ok);
    EXPECT_EQ(sim.device_opens(reader), 2);
}

TEST_F(ReaderSessionTest, AReconnectReachesOnlyTheReaderThatTheFirstCommandReached) {
    const int first = sim.add_device(ReaderVendor, 3);
    const int second = sim.add_device(ReaderVendor, 9);
    sim.set_strings(first, nullptr, nullptr, L"SN-A");
    sim.set_strings(second, nullptr, nullptr, L"SN-B");
    {
        const ReaderSession session;
        ASSERT_EQ(EraseConfig(0), CommandResult::Ok);
        sim.unplug(first);

        EXPECT_EQ(EraseConfig(0), CommandResult::NotSent);
        EXPECT_EQ(sim.device_opens(second), 0);
        EXPECT_EQ(sim.command_count(), 1);
    }
    // The next session searches from the start again.
    const ReaderSession session;
    EXPECT_EQ(EraseConfig(0), CommandResult::Ok);
    EXPECT_EQ(sim.command(1).device, second);
}

TEST_F(ReaderSessionTest, AReaderRepluggedElsewhereIsFollowedByItsSerialAndLockedThere) {
    const int other = sim.add_device(ReaderVendor, 9); // enumerated first once plugged
    const int reader = sim.add_device(ReaderVendor, 3);
    sim.set_strings(other, nullptr, nullptr, L"SN-B");
    sim.set_strings(reader, nullptr, nullptr, L"SN-A");
    sim.unplug(other);

    const ReaderSession session;
    ASSERT_EQ(EraseConfig(0), CommandResult::Ok);
    sim.unplug(reader);
    sim.set_path(reader, "/dev/hidraw9");
    sim.plug(other);
    sim.plug(reader);

    EXPECT_EQ(EraseConfig(0), CommandResult::Ok);
    EXPECT_EQ(sim.command(1).device, reader);
    EXPECT_EQ(sim.device_opens(other), 0);
    EXPECT_EQ(reader::PinnedReader(), "/dev/hidraw9");
    EXPECT_FALSE(lockIsFree("/dev/hidraw9"));
}

TEST_F(ReaderSessionTest, ASerialNumberThatCannotTellReadersApartIsNotTrusted) {
    const int reader = sim.add_device(ReaderVendor, 3);
    sim.set_strings(reader, nullptr, nullptr, L"0000");
    const ReaderSession session;
    ASSERT_EQ(EraseConfig(0), CommandResult::Ok);

    // Gone, and two others with its serial number appear elsewhere: neither is taken for it.
    sim.unplug(reader);
    for (const unsigned short product : {9, 14}) {
        sim.set_strings(sim.add_device(ReaderVendor, product), nullptr, nullptr, L"0000");
    }

    EXPECT_EQ(EraseConfig(0), CommandResult::NotSent);
    EXPECT_EQ(sim.command_count(), 1);
}

TEST(ReaderIdentity, ASerialNumberIdentifiesOnlyWhenNoOtherPresentReaderSharesIt) {
    using reader::ReaderCandidate;
    const ReaderCandidate a{"/dev/a", ReaderVendor, 3, L"", L"", L"SN-1"};
    const ReaderCandidate b{"/dev/b", ReaderVendor, 3, L"", L"", L"SN-2"};
    const ReaderCandidate c{"/dev/c", ReaderVendor, 9, L"", L"", L"SN-1"};
    const ReaderCandidate none{"/dev/d", ReaderVendor, 3, L"", L"", L""};

    EXPECT_EQ(reader::IdentifyReader(a, {a, b}), (reader::ReaderIdentity{"/dev/a", L"SN-1"}));
    EXPECT_EQ(reader::IdentifyReader(a, {a, b, c}), (reader::ReaderIdentity{"/dev/a", L""}));
    EXPECT_EQ(reader::IdentifyReader(none, {a, none}), (reader::ReaderIdentity{"/dev/d", L""}));

    const reader::ReaderIdentity bySerial{"/dev/a", L"SN-1"};
    EXPECT_TRUE(bySerial.matches({"/dev/x", ReaderVendor, 3, L"", L"", L"SN-1"}));
    EXPECT_FALSE(bySerial.matches(b));
    const reader::ReaderIdentity byPath{"/dev/d", L""};
    EXPECT_TRUE(byPath.matches(none));
    EXPECT_FALSE(byPath.matches(a));
}

TEST_F(ReaderSessionTest, TheCommandLinesSessionHoldsTheChosenReaderAndClosesItAtTheEnd) {
    const int first = sim.add_device(ReaderVendor, 3);
    const int chosen = sim.add_device(ReaderVendor, 9);
    {
        const ReaderSession session(reader::ListReaders().at(1), std::chrono::seconds(10));
        EXPECT_FALSE(lockIsFree("/dev/simhid1"));
        EXPECT_EQ(reader::PinnedReader(), "/dev/simhid1");
        ASSERT_EQ(EraseConfig(0), CommandResult::Ok);
        EXPECT_EQ(sim.command(0).device, chosen);
    }
    EXPECT_FALSE(reader::ReaderIsOpen());
    EXPECT_EQ(reader::PinnedReader(), std::nullopt);
    EXPECT_TRUE(lockIsFree("/dev/simhid1"));
    EXPECT_EQ(sim.device_opens(first), 0);
}

TEST_F(ReaderSessionTest, TheCommandLinesSessionWaitsForABusyReaderThenGivesUp) {
    sim.add_device(ReaderVendor, 3);
    const ReaderLock other = ReaderLock::tryTake("/dev/simhid0");
    int waited = 0;

    const ReaderSession session(reader::ListReaders().at(0), std::chrono::milliseconds(50),
                                [&] { ++waited; });

    EXPECT_EQ(waited, 1);
    ASSERT_TRUE(session.refusal());
    EXPECT_EQ(session.refusal()->status, LockStatus::Busy);
    EXPECT_EQ(EraseConfig(0), CommandResult::NotSent);
    EXPECT_EQ(sim.counters().opens, 0);
}

TEST_F(ReaderSessionTest, AnUnusableLockFolderRefusesTheSession) {
    sim.add_device(ReaderVendor, 3);
    std::filesystem::create_directory(runtime.lockFolder());
    std::filesystem::permissions(runtime.lockFolder(), std::filesystem::perms::all);

    const ReaderSession session;
    EXPECT_EQ(EraseConfig(0), CommandResult::NotSent);

    ASSERT_TRUE(session.refusal());
    EXPECT_EQ(session.refusal()->status, LockStatus::Failed);
    EXPECT_EQ(session.refusal()->error, make_error_code(reader::LockFolderProblem::OpenToOthers));
    EXPECT_EQ(session.refusal()->where, runtime.lockFolder().string());
    EXPECT_EQ(sim.counters().opens, 0);
}

} // namespace
