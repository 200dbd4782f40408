#pragma once

// Points XDG_RUNTIME_DIR at a fresh folder for as long as it lives, so that the reader locks
// of one test never meet those of a test running beside it, or of anything else on the machine.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

class PrivateRuntimeDir {
public:
    PrivateRuntimeDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veltrane-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp");
        }
        path_ = pattern;
        if (const char* before = std::getenv("XDG_RUNTIME_DIR")) {
            before_ = before;
        }
        setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }

    ~PrivateRuntimeDir() {
        if (before_) {
            setenv("XDG_RUNTIME_DIR", before_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
    PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Where the reader locks go.
    std::filesystem::path lockFolder() const { return path_ / "veltrane"; }

private:
    std::filesystem::path path_;
    std::optional<std::string> before_;
};
