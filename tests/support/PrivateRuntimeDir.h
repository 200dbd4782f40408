#pragma once

// Points the reader locks at a fresh folder for as long as it lives, so that the locks of one
// test never meet those of a test running beside it, or of anything else on the machine: the
// folder stands in for XDG_RUNTIME_DIR, or on Windows for the local application data.

#include "tests/support/ScopedVariable.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

class PrivateRuntimeDir {
public:
    PrivateRuntimeDir()
        : path_(makeFolder())
        , variable_(Variable, path_.string().c_str()) {}

    ~PrivateRuntimeDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
    PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Where the reader locks go.
    std::filesystem::path lockFolder() const {
#ifdef _WIN32
        return path_ / "veltrane" / "locks";
#else
        return path_ / "veltrane";
#endif
    }

private:
#ifdef _WIN32
    static constexpr const char* Variable = "LOCALAPPDATA";

    static std::filesystem::path makeFolder() {
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        for (unsigned attempt = 0;; ++attempt) {
            const std::filesystem::path folder =
                temporary / ("veltrane-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(attempt));
            if (std::filesystem::create_directory(folder)) {
                return folder;
            }
        }
    }
#else
    static constexpr const char* Variable = "XDG_RUNTIME_DIR";

    static std::filesystem::path makeFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veltrane-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp");
        }
        return pattern;
    }
#endif

    std::filesystem::path path_;
    ScopedVariable variable_;
};
