#pragma once

// A folder of the running test's own under GoogleTest's temporary folder, named by the prefix,
// the suite and the test, with a random ending: another run of the same suite at the same time
// (another build tree, another user) gets a folder of its own. Removed when the test ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

class TestFolder {
public:
    explicit TestFolder(const std::string& prefix) {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = prefix + test->test_suite_name() + "-" + test->name();
        // A parameterised test's name holds a '/'.
        std::replace(name.begin(), name.end(), '/', '-');
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::filesystem::path(testing::TempDir()) /
                    (name + "-" + std::to_string(random() % 1000000));
            // Made here or not at all: a folder that exists already is someone else's.
            if (std::filesystem::create_directory(path_)) {
                return;
            }
        }
        throw std::runtime_error("no free name for a test folder like " + path_.string());
    }

    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
