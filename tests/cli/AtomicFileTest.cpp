#include "cli/AtomicFile.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <system_error>

#ifndef _WIN32
#include "tests/support/ScopedUmask.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test {
protected:
    std::vector<std::string> contents() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    const TestFolder scratch{"atomic-"};
    const fs::path folder = scratch.path();
};

TEST_F(AtomicFileTest, WritesANewFile) {
    const std::string bytes("\0\x01\xFFzero\n\r\n", 10);

    cli::writeFileAtomically(folder / "new.bin", bytes);

    EXPECT_EQ(readFile(folder / "new.bin"), bytes);
    EXPECT_EQ(contents(), std::vector<std::string>{"new.bin"});
}

TEST_F(AtomicFileTest, ReplacesAnExistingFile) {
    std::ofstream(folder / "old.toml") << std::string(4096, 'o');

    cli::writeFileAtomically(folder / "old.toml", "short");

    EXPECT_EQ(readFile(folder / "old.toml"), "short");
    EXPECT_EQ(contents(), std::vector<std::string>{"old.toml"});
}

// Nothing is made beside the target before the content is ready, so that there is nothing to
// replace with a link in the meantime, and the target is untouched until the commit.
TEST_F(AtomicFileTest, MakesNothingBeforeTheCommit) {
    std::ofstream(folder / "kept.toml") << "kept";
    {
        cli::AtomicFile file(folder / "kept.toml");
        EXPECT_EQ(contents(), std::vector<std::string>{"kept.toml"});
        EXPECT_EQ(readFile(folder / "kept.toml"), "kept");
    }
    EXPECT_EQ(contents(), std::vector<std::string>{"kept.toml"});
    EXPECT_EQ(readFile(folder / "kept.toml"), "kept");
}

TEST_F(AtomicFileTest, FailsInAFolderThatDoesNotExist) {
    try {
        cli::AtomicFile file(folder / "missing" / "file.bin");
        FAIL() << "made a file in a missing folder";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(error.what()).find((folder / "missing" / "file.bin").string()),
                  std::string::npos);
    }
    EXPECT_TRUE(contents().empty());
}

// A rename that fails leaves what is at the target as it was and no temporary file behind.
TEST_F(AtomicFileTest, FailedCommitLeavesTheTargetAndNoTemporary) {
    const fs::path target = folder / "target";
    {
        cli::AtomicFile file(target);
        fs::create_directory(target); // the name is taken by a folder that is not empty
        std::ofstream(target / "inside") << "x";
        EXPECT_THROW(file.commit("bytes"), std::system_error);
    }
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(readFile(target / "inside"), "x");
    EXPECT_EQ(contents(), std::vector<std::string>{"target"});
}

TEST_F(AtomicFileTest, RefusesAFolderAsItsTarget) {
    EXPECT_THROW(cli::AtomicFile{folder}, std::system_error);
    EXPECT_THROW(cli::AtomicFile{folder / ""}, std::system_error);
    EXPECT_TRUE(contents().empty());
}

#ifndef _WIN32

struct stat statusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

mode_t modeOf(const fs::path& path) {
    return statusOf(path).st_mode & 07777;
}

// A regular file is replaced by a new one, never rewritten in place, and the new one keeps its
// mode, whatever the umask would give a new file, and its owner.
TEST_F(AtomicFileTest, AReplacedFileKeepsItsModeAndOwner) {
    const ScopedUmask mask(022);
    const fs::path target = folder / "kept.toml";
    for (const mode_t mode : {0600, 0640, 0604, 0666, 0755, 0400}) {
        std::ofstream(target) << "old";
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        // Only root may give a file away; any user may keep their own.
        const bool root = geteuid() == 0;
        const uid_t owner = root ? 65534 : geteuid();
        const gid_t group = root ? 65534 : getegid();
        ASSERT_EQ(chown(target.c_str(), owner, group), 0);
        const ino_t before = statusOf(target).st_ino;

        cli::writeFileAtomically(target, "new");

        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(modeOf(target), mode) << std::oct << mode;
        EXPECT_EQ(statusOf(target).st_uid, owner);
        EXPECT_EQ(statusOf(target).st_gid, group);
        EXPECT_NE(statusOf(target).st_ino, before);
        EXPECT_EQ(contents(), std::vector<std::string>{"kept.toml"});
        fs::remove(target);
    }
}

TEST_F(AtomicFileTest, NewFilesFollowTheUmaskUnlessForTheOwnerOnly) {
    struct Case {
        mode_t mask;
        cli::NewFileAccess access;
        mode_t mode;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {022,  cli::NewFileAccess::Umask,     0644},
        {027,  cli::NewFileAccess::Umask,     0640},
        {077,  cli::NewFileAccess::Umask,     0600},
        {000,  cli::NewFileAccess::Umask,     0666},
        {022,  cli::NewFileAccess::OwnerOnly, 0600},
        {000,  cli::NewFileAccess::OwnerOnly, 0600},
        {0277, cli::NewFileAccess::OwnerOnly, 0600},
    };
    // clang-format on
    for (const Case& row : cases) {
        const fs::path target = folder / "new.bin";
        {
            const ScopedUmask mask(row.mask);
            cli::writeFileAtomically(target, "new", row.access);
        }
        EXPECT_EQ(modeOf(target), row.mode) << std::oct << row.mask;
        fs::remove(target);
    }
}

// What was there and is not a regular file is written into, and stays what it was: a FIFO gets
// the content, a link stays a link to what it named.
TEST_F(AtomicFileTest, WritesIntoWhatIsNotARegularFile) {
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", folder / "to-fifo");
    fs::create_symlink("/dev/null", folder / "to-device");
    std::ofstream(folder / "file") << std::string(100, 'o');
    fs::create_symlink("file", folder / "to-file");

    for (const char* name : {"fifo", "to-fifo"}) {
        // Opened for reading first, so that the write need not wait for a reader.
        const int reading = open((folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reading, 0);
        cli::writeFileAtomically(folder / name, "through");
        char received[64] = {};
        EXPECT_EQ(read(reading, received, sizeof received), 7) << name;
        EXPECT_EQ(std::string(received), "through") << name;
        close(reading);
    }
    cli::writeFileAtomically(folder / "to-device", "gone");
    cli::writeFileAtomically(folder / "to-file", "short");

    EXPECT_TRUE(S_ISFIFO(statusOf(folder / "fifo").st_mode));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    for (const auto& [link, named] :
         {std::pair{"to-fifo", "fifo"}, std::pair{"to-device", "/dev/null"},
          std::pair{"to-file", "file"}}) {
        EXPECT_TRUE(fs::is_symlink(folder / link)) << link;
        EXPECT_EQ(fs::read_symlink(folder / link), named) << link;
    }
    EXPECT_EQ(readFile(folder / "file"), "short");
    EXPECT_EQ(contents(),
              (std::vector<std::string>{"fifo", "file", "to-device", "to-fifo", "to-file"}));
}

// A link that leads nowhere is not followed to make a file where it points.
TEST_F(AtomicFileTest, RefusesALinkThatLeadsNowhere) {
    fs::create_symlink("missing", folder / "dangling");

    EXPECT_THROW(cli::writeFileAtomically(folder / "dangling", "bytes"), std::system_error);

    EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
    EXPECT_EQ(contents(), std::vector<std::string>{"dangling"});
}

// A write that fails half-way (here at the file-size limit) leaves the target as it was and no
// temporary file.
TEST_F(AtomicFileTest, AFailedWriteLeavesTheTargetAndNoTemporary) {
    std::ofstream(folder / "kept.toml") << "kept";
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    std::optional<std::error_code> error;
    try {
        cli::writeFileAtomically(folder / "kept.toml", std::string(4096, 'x'));
    } catch (const std::system_error& thrown) {
        error = thrown.code();
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signalBefore);

    ASSERT_TRUE(error);
    EXPECT_EQ(*error, std::errc::file_too_large);
    EXPECT_EQ(readFile(folder / "kept.toml"), "kept");
    EXPECT_EQ(contents(), std::vector<std::string>{"kept.toml"});
}

#endif

} // namespace
