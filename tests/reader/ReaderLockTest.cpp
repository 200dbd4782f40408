#include "reader/ReaderLock.h"

#include "tests/support/LockHolder.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using reader::LockStatus;
using reader::ReaderLock;

// A user with no rights of its own, as a service or sudo -u runs.
constexpr unsigned Nobody = 65534;

void makeFile(const fs::path& path) {
    std::ofstream{path};
}

// Each test's readers are files of its own, standing for the readers' device nodes.
class ReaderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeFile(reader);
        makeFile(otherReader);
    }

    const TestFolder scratch{"reader-lock-"};
    const std::string reader = (scratch.path() / "hidraw3").string();
    const std::string otherReader = (scratch.path() / "hidraw4").string();
};

TEST_F(ReaderLockTest, TwoHoldersInOneProcessExcludeEachOther) {
    {
        const ReaderLock first = ReaderLock::tryTake(reader);
        ASSERT_EQ(first.status(), LockStatus::Held);

        const ReaderLock second = ReaderLock::tryTake(reader);
        EXPECT_EQ(second.status(), LockStatus::Busy);
        EXPECT_FALSE(second.held());
        // Another reader's lock is a lock of its own.
        EXPECT_TRUE(ReaderLock::tryTake(otherReader).held());
    }
    // Both gone with their scope: free again.
    EXPECT_TRUE(ReaderLock::tryTake(reader).held());
}

TEST_F(ReaderLockTest, ReleaseAndMoveHandTheLockOnOrLetItGo) {
    ReaderLock first = ReaderLock::tryTake(reader);
    ReaderLock moved = std::move(first);
    EXPECT_EQ(first.status(), LockStatus::Released);
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(ReaderLock::tryTake(reader).held());

    moved.release();
    EXPECT_EQ(moved.status(), LockStatus::Released);
    EXPECT_TRUE(ReaderLock::tryTake(reader).held());
}

TEST_F(ReaderLockTest, AnotherProcessHoldingItMakesItBusyUntilItLetsGo) {
    LockHolder other(reader);
    ASSERT_EQ(other.nextLine(), "held");

    int waited = 0;
    const ReaderLock mine =
        ReaderLock::take(reader, std::chrono::milliseconds(100), [&] { ++waited; });
    EXPECT_EQ(mine.status(), LockStatus::Busy);
    EXPECT_EQ(waited, 1); // said once, however often it looked again
    EXPECT_EQ(ReaderLock::tryTake(reader).status(), LockStatus::Busy);

    other.letGo();
    EXPECT_TRUE(ReaderLock::tryTake(reader).held());
}

TEST_F(ReaderLockTest, AWaitingLockGetsItWhenTheOtherProcessLetsGo) {
    LockHolder other(reader);
    ASSERT_EQ(other.nextLine(), "held");

    int waited = 0;
    // The other process lets go only once this one has begun to wait.
    const ReaderLock mine = ReaderLock::take(reader, std::chrono::seconds(60), [&] {
        ++waited;
        other.letGo();
    });

    EXPECT_EQ(mine.status(), LockStatus::Held);
    EXPECT_EQ(waited, 1);
}

TEST_F(ReaderLockTest, AnotherProcessWaitsForThisOne) {
    std::optional<ReaderLock> mine = ReaderLock::tryTake(reader);
    ASSERT_TRUE(mine->held());
    LockHolder other(reader, 60'000);
    ASSERT_EQ(other.nextLine(), "waiting");

    mine.reset();

    EXPECT_EQ(other.nextLine(), "held");
}

TEST_F(ReaderLockTest, TheFreeLockIsTakenWithoutWaiting) {
    int waited = 0;
    EXPECT_TRUE(ReaderLock::take(reader, std::chrono::seconds(10), [&] { ++waited; }).held());
    EXPECT_EQ(waited, 0);
}

// A holder that ends without letting go, killed or crashed, leaves the reader free.
TEST_F(ReaderLockTest, TheLockOfAHolderThatDiedIsFree) {
    LockHolder other(reader);
    ASSERT_EQ(other.nextLine(), "held");

    other.kill();

    EXPECT_TRUE(ReaderLock::tryTake(reader).held());
}

// sudo, cron, a service or an ssh session run with other variables than the desktop's window:
// none of them decides where the lock is.
TEST_F(ReaderLockTest, AProcessWithAnotherEnvironmentMeetsTheSameLock) {
    const fs::path elsewhere = scratch.path() / "elsewhere";
    fs::create_directory(elsewhere);
    const std::string other = elsewhere.string();
    struct Case {
        const char* name;
        std::vector<std::string> variables;
    };
    // clang-format off
    const Case cases[] = {
#ifdef _WIN32
        {"no local application data",  {"LOCALAPPDATA", "TEMP=" + other, "TMP=" + other, "USERPROFILE=" + other}},
        {"another user's profile",     {"LOCALAPPDATA=" + other, "APPDATA=" + other}},
#else
        {"no runtime folder, no home", {"XDG_RUNTIME_DIR", "HOME=/nonexistent"}},
        {"another runtime folder",     {"XDG_RUNTIME_DIR=" + other, "TMPDIR=" + other, "HOME=" + other}},
#endif
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const ReaderLock mine = ReaderLock::tryTake(reader);
            ASSERT_TRUE(mine.held());
            LockHolder theirs(reader, 0, {c.variables, std::nullopt});
            EXPECT_EQ(theirs.nextLine(), "busy");
        }
        LockHolder theirs(reader, 0, {c.variables, std::nullopt});
        ASSERT_EQ(theirs.nextLine(), "held");
        EXPECT_EQ(ReaderLock::tryTake(reader).status(), LockStatus::Busy);
    }
}

#ifndef _WIN32

// root's veltranectl (sudo, cron) and a user's window meet at one lock, either way round; a user
// who may not open the reader cannot hold its lock either.
TEST_F(ReaderLockTest, AProcessOfAnotherUserMeetsTheSameLock) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can start a process as another user";
    }
    fs::permissions(scratch.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(reader, fs::perms::owner_read | fs::perms::owner_write |
                                fs::perms::others_read | fs::perms::others_write);
    const LockHolder::As nobody{{}, Nobody};
    {
        std::optional<ReaderLock> mine = ReaderLock::tryTake(reader);
        ASSERT_TRUE(mine->held());
        LockHolder theirs(reader, 0, nobody);
        EXPECT_EQ(theirs.nextLine(), "busy");
        LockHolder waiting(reader, 60'000, nobody);
        ASSERT_EQ(waiting.nextLine(), "waiting");
        mine.reset();
        EXPECT_EQ(waiting.nextLine(), "held");
    }
    {
        LockHolder theirs(reader, 0, nobody);
        ASSERT_EQ(theirs.nextLine(), "held");
        EXPECT_EQ(ReaderLock::tryTake(reader).status(), LockStatus::Busy);
    }

    fs::permissions(reader, fs::perms::owner_read | fs::perms::owner_write);
    LockHolder denied(reader, 0, nobody);
    EXPECT_EQ(denied.nextLine(), "unreachable Permission denied");
}

// The lock opens the reader and nothing else: no folder or file is made, in a runtime folder
// (another user's after a plain su, or this user's) or anywhere else.
TEST_F(ReaderLockTest, NothingIsMadeInTheRuntimeFolderOrAnywhereElse) {
    const fs::path runtime = scratch.path() / "runtime";
    struct Case {
        const char* name;
        void (*make)(const fs::path& folder); // null: the variable is unset
    };
    const Case cases[] = {
        {"this user's",
         [](const fs::path& f) {
             fs::create_directory(f);
         }},
        {"another user's",
         [](const fs::path& f) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms::owner_all);
             // Not root: a folder that this user cannot write to stands in for it.
             if (geteuid() != 0 || chown(f.c_str(), Nobody, Nobody) != 0) {
                 fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec);
             }
         }},
        {"unset", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.make != nullptr) {
            c.make(runtime);
        }
        const ScopedVariable variable("XDG_RUNTIME_DIR",
                                      c.make != nullptr ? runtime.c_str() : nullptr);

        EXPECT_TRUE(ReaderLock::tryTake(reader).held());

        if (c.make != nullptr) {
            EXPECT_TRUE(fs::is_empty(runtime));
            fs::permissions(runtime, fs::perms::owner_all);
            fs::remove(runtime);
        }
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch.path())) {
            names.insert(entry.path().filename().string());
        }
        EXPECT_EQ(names, (std::set<std::string>{"hidraw3", "hidraw4"}));
    }
}

// A path that is no reader's node that can be opened cannot be locked, and is not made.
TEST_F(ReaderLockTest, ANodeThatCannotBeOpenedIsUnreachable) {
    struct Case {
        const char* name;
        std::string path;
        int error;
    };
    const Case cases[] = {
        {"gone", (scratch.path() / "hidraw9").string(), ENOENT},
        {"a folder", scratch.path().string(), EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReaderLock lock = ReaderLock::tryTake(c.path);
        EXPECT_EQ(lock.status(), LockStatus::Unreachable);
        EXPECT_EQ(lock.error(), std::error_code(c.error, std::system_category()));
        EXPECT_FALSE(lock.held());
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "hidraw9"));
}

// Unplugged, the reader's node goes; plugged back in, a new node comes, maybe under the same
// name. The lock stayed on the old one and keeps no one from the new one, and says so.
TEST_F(ReaderLockTest, ALockOnAReaderThatWasUnpluggedCoversItNoLonger) {
    const ReaderLock lock = ReaderLock::tryTake(reader);
    ASSERT_TRUE(lock.held());
    EXPECT_TRUE(lock.covers());

    fs::remove(reader);
    EXPECT_FALSE(lock.covers());

    makeFile(reader);
    EXPECT_FALSE(lock.covers());
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(ReaderLock::tryTake(reader).held());
}

// A lock that waited while the reader was unplugged and plugged back in gets the new node.
TEST_F(ReaderLockTest, AWaitingLockTakesTheNodeOfAReaderPluggedBackIn) {
    LockHolder other(reader);
    ASSERT_EQ(other.nextLine(), "held");

    const ReaderLock mine = ReaderLock::take(reader, std::chrono::seconds(60), [&] {
        fs::remove(reader);
        makeFile(reader);
        other.letGo();
    });

    ASSERT_EQ(mine.status(), LockStatus::Held);
    EXPECT_TRUE(mine.covers());
    LockHolder next(reader);
    EXPECT_EQ(next.nextLine(), "busy");
}

#else

std::wstring wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

TEST(ReaderLockName, EscapesEveryByteThatIsNotPlainAndKeepsPathsApart) {
    struct Case {
        std::string path;
        std::string name;
    };
    // clang-format off
    const Case cases[] = {
        {"\\\\?\\hid#vid_0801&pid_0003#1",  "Global\\veltrane-reader-_5c_5c_3f_5chid_23vid_5f0801_26pid_5f0003_231"},
        {"/dev/hidraw3",                     "Global\\veltrane-reader-_2fdev_2fhidraw3"},
        {"1-2:1.0",                          "Global\\veltrane-reader-1-2_3a1.0"},
        {"a_b",                              "Global\\veltrane-reader-a_5fb"},
        {"..",                               "Global\\veltrane-reader-.."},
        {std::string("x\0y", 3),             "Global\\veltrane-reader-x_00y"},
        {"\xff",                             "Global\\veltrane-reader-_ff"},
        {"",                                 "Global\\veltrane-reader-"},
    };
    // clang-format on
    std::set<std::string> names;
    for (const Case& c : cases) {
        EXPECT_EQ(reader::DeviceLock::lockedObject(c.path), c.name) << c.path;
        names.insert(reader::DeviceLock::lockedObject(c.path));
    }
    EXPECT_EQ(names.size(), std::size(cases));
}

// Windows names a device the same whatever the case of its letters.
TEST(ReaderLockName, PathsThatDifferInCaseOnlyShareTheLock) {
    EXPECT_EQ(reader::DeviceLock::lockedObject("\\\\?\\HID#VID_0801&PID_0003#1"),
              reader::DeviceLock::lockedObject("\\\\?\\hid#vid_0801&pid_0003#1"));
}

TEST(ReaderLockName, LongPathsStayShortAndApart) {
    const std::string stem(400, '/');
    const std::string first = reader::DeviceLock::lockedObject(stem + "a");
    const std::string second = reader::DeviceLock::lockedObject(stem + "b");
    EXPECT_LE(first.size(), static_cast<std::size_t>(MAX_PATH));
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find('\\', 7), std::string::npos); // none after "Global\"
}

// Another object that took the lock's name first, or a mutex that this user may not open,
// leaves the reader unlocked and so untouched.
TEST_F(ReaderLockTest, AnObjectOfTheLocksNameThatIsNoMutexFailsTheLock) {
    const std::string name = reader::DeviceLock::lockedObject(reader);
    const HANDLE squatter = CreateEventW(nullptr, TRUE, FALSE, wide(name).c_str());
    ASSERT_NE(squatter, nullptr);

    const ReaderLock lock = ReaderLock::tryTake(reader);

    EXPECT_EQ(lock.status(), LockStatus::Failed);
    EXPECT_EQ(lock.error(), std::error_code(ERROR_INVALID_HANDLE, std::system_category()));
    EXPECT_EQ(lock.where(), name);
    CloseHandle(squatter);
    EXPECT_TRUE(ReaderLock::tryTake(reader).held());
}

#endif

} // namespace
