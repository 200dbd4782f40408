#include "cli/AtomicFile.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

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

// The temporary file exists beside the target from the start, and the target is untouched
// until the commit.
TEST_F(AtomicFileTest, TouchesTheTargetOnlyAtTheCommit) {
    std::ofstream(folder / "kept.toml") << "kept";
    {
        cli::AtomicFile file(folder / "kept.toml");
        EXPECT_EQ(contents().size(), 2u);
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

} // namespace
