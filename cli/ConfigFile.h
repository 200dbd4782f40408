#pragma once

#include "config/ConfigParameter.h"
#include "profile/Patch.h"

#include <string>
#include <variant>

namespace cli {

// A configuration file as veltranectl takes it: a profile, which is a patch of settings, or a
// raw image of exactly 512 bytes for an exact clone.
struct ConfigFile {
    std::string name; // as the user gave it
    std::variant<profile::Patch, config::ConfigParameter> content;

    bool isProfile() const { return std::holds_alternative<profile::Patch>(content); }
};

// How a file is taken: told by its content, or as a raw image whatever it holds (--raw), for an
// image whose texts happen to read like a profile.
enum class FileReading { ByContent, RawImage };

// Reads a file of at most profile::LargestProfile bytes and checks all of it. By content, a file
// whose first setting is format, that holds the format's name anywhere, or that is TOML and 512
// bytes long, is a profile and never an image. Throws Failure (BadUsage) when it cannot be read
// or is too large, when a profile has problems (each named by file, line and key), or when a raw
// image is not 512 bytes.
ConfigFile readConfigFile(const std::string& path, FileReading reading = FileReading::ByContent);

// The image that writing the file over current gives: a raw image as it is, or a profile's
// settings in place of current's (profile::applyPatch).
config::ConfigParameter targetImage(const ConfigFile& file, const config::ConfigParameter& current);

} // namespace cli
