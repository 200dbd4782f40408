#include "reader/ReaderLock.h"

#include "tests/support/LockHolder.h"
#include "tests/support/PrivateRuntimeDir.h"
#include "tests/support/ScopedVariable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <iostream>

#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using reader::LockFolderProblem;
using reader::LockStatus;
using reader::ReaderLock;

constexpr const char* Reader = "/dev/hidraw3";

// The lock folder is refused for the problem, and so is every lock, which names the folder.
void expectLockFolderRefused(const PrivateRuntimeDir& runtime, LockFolderProblem problem) {
    EXPECT_EQ(reader::prepareLockFolder(runtime.lockFolder().string()), make_error_code(problem));
    const ReaderLock lock = ReaderLock::tryTake(Reader);
    EXPECT_EQ(lock.status(), LockStatus::Failed);
    EXPECT_EQ(lock.error(), make_error_code(problem));
    EXPECT_EQ(lock.where(), runtime.lockFolder().string());
}

class ReaderLockTest : public ::testing::Test {
protected:
    PrivateRuntimeDir runtime;
};

TEST(ReaderLockFileName, EscapesEveryByteThatIsNotPlainAndKeepsPathsApart) {
    struct Case {
        std::string path;
        std::string name;
    };
    // clang-format off
    const Case cases[] = {
        {"/dev/hidraw3",            "reader-_2fdev_2fhidraw3.lock"},
        {"1-2:1.0",                 "reader-1-2_3a1.0.lock"},
        {"a_b",                     "reader-a_5fb.lock"},
        {"a/b",                     "reader-a_2fb.lock"},
        {"..",                      "reader-...lock"},
        {"../../etc/passwd",        "reader-.._2f.._2fetc_2fpasswd.lock"},
        {std::string("x\0y", 3),    "reader-x_00y.lock"},
        {"\xff",                    "reader-_ff.lock"},
        {"",                        "reader-.lock"},
    };
    // clang-format on
    std::set<std::string> names;
    for (const Case& c : cases) {
        EXPECT_EQ(reader::readerLockFileName(c.path), c.name) << c.path;
        names.insert(reader::readerLockFileName(c.path));
    }
    EXPECT_EQ(names.size(), std::size(cases));
}

TEST(ReaderLockFileName, LongPathsStayShortAndApart) {
    const std::string stem(400, '/');
    const std::string first = reader::readerLockFileName(stem + "a");
    const std::string second = reader::readerLockFileName(stem + "b");
    EXPECT_LE(first.size(), 255u);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find('/'), std::string::npos);
}

TEST_F(ReaderLockTest, TwoHoldersInOneProcessExcludeEachOther) {
    {
        const ReaderLock first = ReaderLock::tryTake(Reader);
        ASSERT_EQ(first.status(), LockStatus::Held);

        const ReaderLock second = ReaderLock::tryTake(Reader);
        EXPECT_EQ(second.status(), LockStatus::Busy);
        EXPECT_FALSE(second.held());
        // Another reader's lock is a lock of its own.
        EXPECT_TRUE(ReaderLock::tryTake("/dev/hidraw4").held());
    }
    // Both gone with their scope: free again.
    EXPECT_TRUE(ReaderLock::tryTake(Reader).held());
}

TEST_F(ReaderLockTest, ReleaseAndMoveHandTheLockOnOrLetItGo) {
    ReaderLock first = ReaderLock::tryTake(Reader);
    ReaderLock moved = std::move(first);
    EXPECT_EQ(first.status(), LockStatus::Released);
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(ReaderLock::tryTake(Reader).held());

    moved.release();
    EXPECT_EQ(moved.status(), LockStatus::Released);
    EXPECT_TRUE(ReaderLock::tryTake(Reader).held());
}

TEST_F(ReaderLockTest, AnotherProcessHoldingItMakesItBusyUntilItLetsGo) {
    LockHolder other(Reader);
    ASSERT_EQ(other.nextLine(), "held");

    int waited = 0;
    const ReaderLock mine =
        ReaderLock::take(Reader, std::chrono::milliseconds(100), [&] { ++waited; });
    EXPECT_EQ(mine.status(), LockStatus::Busy);
    EXPECT_EQ(waited, 1); // said once, however often it looked again
    EXPECT_EQ(ReaderLock::tryTake(Reader).status(), LockStatus::Busy);

    other.letGo();
    EXPECT_TRUE(ReaderLock::tryTake(Reader).held());
}

TEST_F(ReaderLockTest, AWaitingLockGetsItWhenTheOtherProcessLetsGo) {
    LockHolder other(Reader);
    ASSERT_EQ(other.nextLine(), "held");

    int waited = 0;
    // The other process lets go only once this one has begun to wait.
    const ReaderLock mine = ReaderLock::take(Reader, std::chrono::seconds(60), [&] {
        ++waited;
        other.letGo();
    });

    EXPECT_EQ(mine.status(), LockStatus::Held);
    EXPECT_EQ(waited, 1);
}

TEST_F(ReaderLockTest, AnotherProcessWaitsForThisOne) {
    std::optional<ReaderLock> mine = ReaderLock::tryTake(Reader);
    ASSERT_TRUE(mine->held());
    LockHolder other(Reader, 60'000);
    ASSERT_EQ(other.nextLine(), "waiting");

    mine.reset();

    EXPECT_EQ(other.nextLine(), "held");
}

TEST_F(ReaderLockTest, TheFreeLockIsTakenWithoutWaiting) {
    int waited = 0;
    EXPECT_TRUE(ReaderLock::take(Reader, std::chrono::seconds(10), [&] { ++waited; }).held());
    EXPECT_EQ(waited, 0);
}

#ifndef _WIN32

TEST_F(ReaderLockTest, LockFilesLiveInAFolderOfTheirOwnUnderTheRuntimeFolder) {
    const ReaderLock lock = ReaderLock::tryTake(Reader);
    ASSERT_TRUE(lock.held());

    const fs::path folder = runtime.lockFolder();
    struct stat status {};
    ASSERT_EQ(lstat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_TRUE(fs::is_regular_file(folder / reader::readerLockFileName(Reader)));
}

TEST_F(ReaderLockTest, WithoutAnAbsoluteRuntimeFolderTheUsersFolderInTmpIsUsed) {
    const std::string own = "/tmp/veltrane-" + std::to_string(geteuid());
    for (const char* runtimeDir : {static_cast<const char*>(nullptr), "", "relative/run"}) {
        SCOPED_TRACE(runtimeDir != nullptr ? runtimeDir : "(unset)");
        if (runtimeDir != nullptr) {
            setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        std::error_code error;
        std::string where;
        EXPECT_EQ(reader::lockFolder(error, where), own);
        EXPECT_FALSE(error) << error.message();
    }
}

TEST_F(ReaderLockTest, AFolderThatIsNotSafelyOursIsRefused) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& folder);
        reader::LockFolderProblem problem;
    };
    const Case cases[] = {
        {"a symbolic link to a folder",
         [](const fs::path& f) {
             fs::create_directory(f.string() + "-real");
             fs::permissions(f.string() + "-real", fs::perms::owner_all);
             fs::create_directory_symlink(f.string() + "-real", f);
         },
         LockFolderProblem::IsSymlink},
        {"a file", [](const fs::path& f) { std::ofstream(f) << "x"; },
         LockFolderProblem::NotAFolder},
        {"open to others",
         [](const fs::path& f) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms::all);
         },
         LockFolderProblem::OpenToOthers},
        {"open to its group",
         [](const fs::path& f) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms::owner_all | fs::perms::group_write);
         },
         LockFolderProblem::OpenToOthers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrivateRuntimeDir fresh;
        c.make(fresh.lockFolder());

        expectLockFolderRefused(fresh, c.problem);
    }
}

TEST_F(ReaderLockTest, AFolderOfAnotherUserIsRefused) {
    fs::path folder;
    if (geteuid() == 0) {
        folder = runtime.path() / "theirs";
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all);
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    } else {
        folder = "/"; // root's
    }
    EXPECT_EQ(reader::prepareLockFolder(folder.string()),
              make_error_code(LockFolderProblem::NotOwned));
}

TEST_F(ReaderLockTest, ALockFileThatIsASymbolicLinkIsNotFollowed) {
    fs::create_directory(runtime.lockFolder());
    fs::permissions(runtime.lockFolder(), fs::perms::owner_all);
    const fs::path target = runtime.path() / "elsewhere";
    fs::create_symlink(target, runtime.lockFolder() / reader::readerLockFileName(Reader));

    const ReaderLock lock = ReaderLock::tryTake(Reader);

    EXPECT_EQ(lock.status(), LockStatus::Failed);
    EXPECT_EQ(lock.error(), std::error_code(ELOOP, std::system_category()));
    EXPECT_FALSE(fs::exists(target));
}

#else

// A symbolic link as Windows makes it, a reparse point, or false where the system makes none
// (without the right to, or under Wine, which makes the host's own links, seen through as what
// they point to). The C++ library of MinGW makes no symbolic links at all.
bool makeReparsePoint(const fs::path& target, const fs::path& link, bool folder) {
    if (!CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(),
                             folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0)) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(link.wstring().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

constexpr const char* NoReparsePoints = "this system makes no symbolic links as reparse points";

TEST_F(ReaderLockTest, LockFilesLiveInAFolderOfTheirOwnUnderTheLocalApplicationData) {
    const ReaderLock lock = ReaderLock::tryTake(Reader);
    ASSERT_TRUE(lock.held());

    EXPECT_TRUE(fs::is_directory(runtime.lockFolder()));
    EXPECT_TRUE(fs::is_regular_file(runtime.lockFolder() / reader::readerLockFileName(Reader)));
}

TEST_F(ReaderLockTest, WithoutAnAbsoluteLocalApplicationDataTheTemporaryFolderIsUsed) {
    const fs::path own = fs::temp_directory_path() / "veltrane-locks";
    for (const char* localData : {"", "relative\\data", "C:relative"}) {
        SCOPED_TRACE(localData);
        const ScopedVariable variable("LOCALAPPDATA", *localData != 0 ? localData : nullptr);
        std::error_code error;
        std::string where;
        const std::string folder = reader::lockFolder(error, where);
        EXPECT_FALSE(error) << error.message();
        EXPECT_TRUE(fs::equivalent(folder, own)) << folder;
    }
}

TEST_F(ReaderLockTest, AFolderThatIsNotAFolderOfItsOwnIsRefused) {
    struct Case {
        const char* name;
        bool (*make)(const fs::path& folder); // false: this system cannot make it
        reader::LockFolderProblem problem;
    };
    const Case cases[] = {
        {"a symbolic link to a folder",
         [](const fs::path& f) {
             fs::create_directories(f.string() + "-real");
             return makeReparsePoint(f.string() + "-real", f, true);
         },
         LockFolderProblem::IsSymlink},
        {"a file",
         [](const fs::path& f) {
             fs::create_directories(f.parent_path());
             std::ofstream(f) << "x";
             return true;
         },
         LockFolderProblem::NotAFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrivateRuntimeDir fresh;
        if (!c.make(fresh.lockFolder())) {
            std::cout << c.name << " left out: " << NoReparsePoints << "\n";
            continue;
        }

        expectLockFolderRefused(fresh, c.problem);
    }
}

TEST_F(ReaderLockTest, ALockFileThatIsASymbolicLinkIsNotFollowed) {
    fs::create_directories(runtime.lockFolder());
    const fs::path target = runtime.path() / "elsewhere";
    if (!makeReparsePoint(target, runtime.lockFolder() / reader::readerLockFileName(Reader),
                          false)) {
        GTEST_SKIP() << NoReparsePoints;
    }

    const ReaderLock lock = ReaderLock::tryTake(Reader);

    EXPECT_EQ(lock.status(), LockStatus::Failed);
    EXPECT_EQ(lock.error(), std::error_code(ERROR_CANT_RESOLVE_FILENAME, std::system_category()));
    EXPECT_FALSE(fs::exists(target));
}

#endif

} // namespace
