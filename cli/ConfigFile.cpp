#include "cli/ConfigFile.h"

#include "cli/Failure.h"
#include "profile/ProfileFormat.h"
#include "profile/ProfileReader.h"
#include "profile/ProfileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace cli {

namespace {

// Far more than any profile; a device or a pipe that never ends is not read to the end.
constexpr std::size_t LargestFile = 1 << 20;

std::string readWholeFile(const std::string& path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        throw Failure(ExitCode::BadUsage, "cannot read " + path + ": it is a folder");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw Failure(ExitCode::BadUsage, "cannot read " + path + ": " + std::strerror(errno));
    }
    std::string bytes(LargestFile + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file.bad()) {
        throw Failure(ExitCode::BadUsage, "cannot read " + path);
    }
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    if (bytes.size() > LargestFile) {
        throw Failure(ExitCode::BadUsage, path + ": too large for a profile or a raw image");
    }
    return bytes;
}

} // namespace

ConfigFile readConfigFile(const std::string& path) {
    const std::string bytes = readWholeFile(path);
    if (profile::isProfileText(bytes)) {
        try {
            return {path, profile::readProfile(bytes, path)};
        } catch (const profile::InvalidProfile& invalid) {
            throw Failure(ExitCode::BadUsage, invalid.what());
        }
    }
    if (bytes.size() != config::ConfigSize) {
        throw Failure(ExitCode::BadUsage,
                      path + ": not a profile (its first setting is not " +
                          profile::formatSetting() + ") and not a raw image (it has " +
                          std::to_string(bytes.size()) + " bytes, a raw image exactly " +
                          std::to_string(config::ConfigSize) + ")");
    }
    config::ConfigParameter image;
    std::ranges::transform(bytes, image.begin(), [](char byte) { return std::uint8_t(byte); });
    return {path, image};
}

config::ConfigParameter targetImage(const ConfigFile& file,
                                    const config::ConfigParameter& current) {
    if (const auto* patch = std::get_if<profile::Patch>(&file.content)) {
        return profile::applyPatch(*patch, current);
    }
    return std::get<config::ConfigParameter>(file.content);
}

} // namespace cli
