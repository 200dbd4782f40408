// A front end's hold on a reader: the lock taken before any command reaches it, and the
// reconnects kept on the reader that the session started with.

#include "SimulatedBus.h"

#include "reader/CommandExchange.h"

#include <chrono>
#include <optional>
#include <string>

namespace {

using reader::EraseConfig;
using reader::LockStatus;
using reader::ReaderLock;
using reader::ReaderSession;

// Runs each session against the full simulated library over an empty bus. lockIsFree probes with a
// temporary lock whose destructor releases it within the same expression, so a probe never leaves
// the reader held.
class ReaderSessionTest : public SimulatedBusTest {
protected:
    // Whether another holder could take the reader's lock now; lets it go again at once.
    static bool lockIsFree(const std::string& path) { return ReaderLock::tryTake(path).held(); }
};

// The reader that the first EraseConfig opens is locked while the session lives. Ending the
// session frees the lock but leaves the reader open, unlike the command line's session below.
TEST_F(ReaderSessionTest, TheWindowsSessionLocksTheReaderItOpensAndLetsGoAtTheEnd) {
    sim.add_device(ReaderVendor, 3);
    {
        const ReaderSession session;
        ASSERT_EQ(EraseConfig(0), CommandResult::Ok);
        EXPECT_FALSE(lockIsFree(sim.path(0)));
        EXPECT_EQ(session.refusal(), std::nullopt);
    }
    EXPECT_TRUE(lockIsFree(sim.path(0)));
    // Kept open for the next transfer, as before.
    EXPECT_TRUE(reader::ReaderIsOpen());
}

// The first reader is locked by another holder before the session exists. The session refuses
// outright rather than moving on to the second reader, and the repeated EraseConfig shows that the
// refusal lasts for the whole session.
TEST_F(ReaderSessionTest, AReaderThatAnotherHolderHasIsNeitherOpenedNorSentTo) {
    const int first = sim.add_device(ReaderVendor, 3);
    const int second = sim.add_device(ReaderVendor, 9);
    const ReaderLock other = ReaderLock::tryTake(sim.path(first));
    ASSERT_TRUE(other.held());

    const ReaderSession session;
    EXPECT_EQ(EraseConfig(0), CommandResult::NotSent);
    EXPECT_EQ(EraseConfig(0), CommandResult::NotSent);

    // Not passed over for the next reader either: the session talks to none.
    EXPECT_EQ(sim.device_opens(first), 0);
    // Zero opens of either device and zero sends: the lock is tried on the path before the device
    // is ever opened.
    EXPECT_EQ(sim.device_opens(second), 0);
    EXPECT_EQ(sim.counters().sends, 0);
    ASSERT_TRUE(session.refusal());
    EXPECT_EQ(session.refusal()->status, LockStatus::Busy);
    // The refusal records which reader was busy, by its path.
    EXPECT_EQ(session.refusal()->readerPath, sim.path(first));
}

// Three sessions on one reader. The first leaves it open; the second meets another holder and must
// close the open handle rather than send through it. The third reopens and locks it, which makes
// two opens in all.
TEST_F(ReaderSessionTest, AReaderLeftOpenIsLockedBeforeTheNextSessionSendsToIt) {
    const int reader = sim.add_device(ReaderVendor, 3);
    {
        const ReaderSession session;
        ASSERT_EQ(EraseConfig(0), CommandResult::Ok);
    }
    ASSERT_TRUE(reader::ReaderIsOpen());
    {
        const ReaderLock other = ReaderLock::tryTake(sim.path(reader));
        const ReaderSession session;
        // Closed by the session's construction alone, before any command is tried.
        EXPECT_FALSE(reader::ReaderIsOpen());
        EXPECT_EQ(EraseConfig(0), CommandResult::NotSent);
        // The log still holds only the first session's command.
        EXPECT_EQ(sim.command_count(), 1);
    }
    const ReaderSession session;
    EXPECT_EQ(EraseConfig(0), CommandResult::Ok);
    EXPECT_EQ(sim.device_opens(reader), 2);
}

// The serials differ, so once the first reader goes the reconnect may take only a reader matching
// it. The second reader gets no open, and no command is logged after the first.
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
    // command(1) is the second entry in the log; the first went to the unplugged reader in the
    // earlier session.
    EXPECT_EQ(sim.command(1).device, second);
}

// Unplugging other before the session makes the session pin reader. Once both return, other is
// enumerated ahead of it while reader sits at a new path, so only the serial leads the reconnect
// to the right device.
TEST_F(ReaderSessionTest, AReaderRepluggedElsewhereIsFollowedByItsSerialAndLockedThere) {
    const int other = sim.add_device(ReaderVendor, 9); // enumerated first once plugged
    const int reader = sim.add_device(ReaderVendor, 3);
    sim.set_strings(other, nullptr, nullptr, L"SN-B");
    sim.set_strings(reader, nullptr, nullptr, L"SN-A");
    sim.unplug(other);

    const ReaderSession session;
    ASSERT_EQ(EraseConfig(0), CommandResult::Ok);
    sim.unplug(reader);
    const std::string elsewhere = sim.pathInFolder("hidraw9");
    sim.set_path(reader, elsewhere.c_str());
    sim.plug(other);
    sim.plug(reader);

    EXPECT_EQ(EraseConfig(0), CommandResult::Ok);
    EXPECT_EQ(sim.command(1).device, reader);
    EXPECT_EQ(sim.device_opens(other), 0);
    // The pin follows the reader to its new path, and the lock is taken there.
    EXPECT_EQ(reader::PinnedReader(), elsewhere);
    EXPECT_FALSE(lockIsFree(elsewhere));
}

// All three readers carry the same serial. After the unplug only the two newcomers have it, and
// the test expects neither to be sent to: the log stays at the one command sent before.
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

// IdentifyReader keeps a serial only when no other reader given shares it. With a and b it keeps
// SN-1. Adding c, another product with SN-1, drops the identity to the path alone, and so does the
// empty serial of none.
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
    // A serial identity matches any path carrying that serial; a path identity matches only its
    // own path, even against a reader that has a serial.
    EXPECT_TRUE(bySerial.matches({"/dev/x", ReaderVendor, 3, L"", L"", L"SN-1"}));
    EXPECT_FALSE(bySerial.matches(b));
    const reader::ReaderIdentity byPath{"/dev/d", L""};
    EXPECT_TRUE(byPath.matches(none));
    EXPECT_FALSE(byPath.matches(a));
}

// The command line's session is handed a reader and a wait. At construction it locks and pins that
// reader, before any command, and sends only to it. At its end the reader is closed, unpinned and
// unlocked, and the first reader was never opened.
TEST_F(ReaderSessionTest, TheCommandLinesSessionHoldsTheChosenReaderAndClosesItAtTheEnd) {
    const int first = sim.add_device(ReaderVendor, 3);
    const int chosen = sim.add_device(ReaderVendor, 9);
    {
        // at(1) is the second listed reader, the one added as chosen.
        const ReaderSession session(reader::ListReaders().at(1), std::chrono::seconds(10));
        EXPECT_FALSE(lockIsFree(sim.path(chosen)));
        EXPECT_EQ(reader::PinnedReader(), sim.path(chosen));
        ASSERT_EQ(EraseConfig(0), CommandResult::Ok);
        EXPECT_EQ(sim.command(0).device, chosen);
    }
    EXPECT_FALSE(reader::ReaderIsOpen());
    EXPECT_EQ(reader::PinnedReader(), std::nullopt);
    EXPECT_TRUE(lockIsFree(sim.path(chosen)));
    EXPECT_EQ(sim.device_opens(first), 0);
}

// With the reader already held, a 50 ms wait ends in a Busy refusal. The callback ran exactly
// once, and no device was opened at all.
TEST_F(ReaderSessionTest, TheCommandLinesSessionWaitsForABusyReaderThenGivesUp) {
    const int reader = sim.add_device(ReaderVendor, 3);
    const ReaderLock other = ReaderLock::tryTake(sim.path(reader));
    int waited = 0;

    const ReaderSession session(reader::ListReaders().at(0), std::chrono::milliseconds(50),
                                [&] { ++waited; });

    EXPECT_EQ(waited, 1);
    ASSERT_TRUE(session.refusal());
    EXPECT_EQ(session.refusal()->status, LockStatus::Busy);
    EXPECT_EQ(EraseConfig(0), CommandResult::NotSent);
    EXPECT_EQ(sim.counters().opens, 0);
}

// A reader whose node cannot be opened cannot be locked, nor opened: it is passed over without
// an open, and the command line's open says why.
TEST_F(ReaderSessionTest, AReaderWhoseNodeCannotBeOpenedIsNeitherLockedNorOpened) {
    // The folder absent is never made, so nothing at this path can be opened.
    const int gone = sim.add_device(ReaderVendor, 3);
    const int next = sim.add_device(ReaderVendor, 9);
    const std::string absent = sim.pathInFolder("absent") + "/hidraw0";
    sim.set_path(gone, absent.c_str());
    {
        // The default session passes over the unopenable reader to the next one and records no
        // refusal.
        const ReaderSession session;
        ASSERT_EQ(EraseConfig(0), CommandResult::Ok);
        EXPECT_EQ(sim.command(0).device, next);
        EXPECT_EQ(session.refusal(), std::nullopt);
    }
    {
        // at(0) is the unopenable reader. The session records no refusal here, and TryOpenReader
        // reports Gone together with the system's reason for the failed open.
        const ReaderSession session(reader::ListReaders().at(0), std::chrono::seconds(10));
        EXPECT_EQ(session.refusal(), std::nullopt);
        EXPECT_EQ(reader::TryOpenReader(absent),
                  (reader::OpenResult{reader::OpenStatus::Gone,
                                      "cannot open " + absent +
                                          " to lock it: No such file or directory"}));
    }
    // Neither session opened the device itself; only the open made in order to lock its path
    // failed.
    EXPECT_EQ(sim.device_opens(gone), 0);
}

// Unplugged under the session's lock and plugged back in at the same path, the reader has a new
// node: it is locked again before any command goes on, and one that another program took in the
// meantime is not sent to.
TEST_F(ReaderSessionTest, AReaderPluggedBackInIsLockedAgainBeforeTheNextCommand) {
    // Runs twice on a reset bus. The session waits zero seconds, so a lock that another holder
    // takes on the new node means an immediate refusal rather than a wait.
    for (const bool takenMeanwhile : {false, true}) {
        SCOPED_TRACE(takenMeanwhile ? "taken meanwhile" : "free");
        sim.reset();
        const int reader = sim.add_device(ReaderVendor, 3);
        const ReaderSession session(reader::ListReaders().at(0), std::chrono::seconds(0));
        ASSERT_EQ(EraseConfig(0), CommandResult::Ok);

        sim.unplug(reader);
        sim.plug(reader);
        std::optional<ReaderLock> other;
        if (takenMeanwhile) {
            other.emplace(ReaderLock::tryTake(sim.path(reader)));
            ASSERT_TRUE(other->held()); // the session's lock stayed with the old node
        }

        // The next command locks the new node first. If the node is free, the command goes through
        // as the second in the log. If it was taken, nothing is sent and the log stays at one.
        EXPECT_EQ(EraseConfig(0), takenMeanwhile ? CommandResult::NotSent : CommandResult::Ok);
        EXPECT_EQ(sim.command_count(), takenMeanwhile ? 1 : 2);
        if (takenMeanwhile) {
            ASSERT_TRUE(session.refusal());
            EXPECT_EQ(session.refusal()->status, LockStatus::Busy);
        } else {
            EXPECT_FALSE(lockIsFree(sim.path(reader)));
        }
    }
}

} // namespace
