#include "cli/ConfigFile.h"

#include "cli/Failure.h"
#include "profile/ProfileFormat.h"
#include "profile/ProfileLimits.h"
#include "profile/ProfileReader.h"
#include "profile/ProfileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace cli {

namespace {

// A raw image is far smaller than the largest profile; a device or a pipe that never ends is
// not read to its end.
constexpr std::size_t LargestFile = profile::LargestProfile;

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
        throw Failure(ExitCode::BadUsage, path + ": more than " +
                                              std::to_string(LargestFile / 1024) +
                                              " KiB, too large for a profile or a raw image");
    }
    return bytes;
}

// What marks a file as a profile, so that it is never written into a reader as an image; none
// when nothing does.
std::optional<std::string> signOfProfile(std::string_view bytes) {
    if (profile::isProfileText(bytes)) {
        return "its first setting is " + profile::formatSetting();
    }
    if (bytes.find(profile::FormatName) != std::string_view::npos) {
        return "it holds " + profile::tomlString(profile::FormatName);
    }
    // A file of any other size is no image either way, and is told apart by its first setting.
    if (bytes.size() == config::ConfigSize && profile::isToml(bytes)) {
        return std::string("it is TOML");
    }
    return std::nullopt;
}

// Why a file of that many bytes is no raw image.
std::string notRawImage(std::size_t size) {
    return "not a raw image (it has " + std::to_string(size) + " bytes, a raw image exactly " +
           std::to_string(config::ConfigSize) + ")";
}

} // namespace

ConfigFile readConfigFile(const std::string& path, FileReading reading) {
    const std::string bytes = readWholeFile(path);
    if (reading == FileReading::RawImage) {
        if (bytes.size() != config::ConfigSize) {
            throw Failure(ExitCode::BadUsage, path + ": " + notRawImage(bytes.size()));
        }
    } else if (const std::optional<std::string> sign = signOfProfile(bytes)) {
        try {
            return {path, profile::readProfile(bytes, path)};
        } catch (const profile::InvalidProfile& invalid) {
            // Where the file could have been taken for an image, say why it was not.
            const std::string why =
                bytes.size() == config::ConfigSize
                    ? path + ": read as a profile, not as a raw image, as " + *sign + "\n"
                    : "";
            throw Failure(ExitCode::BadUsage, why + invalid.what());
        }
    } else if (bytes.size() != config::ConfigSize) {
        throw Failure(ExitCode::BadUsage, path + ": not a profile (its first setting is not " +
                                              profile::formatSetting() + ") and " +
                                              notRawImage(bytes.size()));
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
