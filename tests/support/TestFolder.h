#pragma once

// A folder of the running test's own under GoogleTest's temporary folder, named by the prefix,
// the suite and the test; made empty when the test starts and removed when it ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

class TestFolder {
public:
    explicit TestFolder(const std::string& prefix) {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = prefix + test->test_suite_name() + "-" + test->name();
        // A parameterised test's name holds a '/'.
        std::replace(name.begin(), name.end(), '/', '-');
        path_ = std::filesystem::path(testing::TempDir()) / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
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
