#pragma once

// Images for the profile tests: random ones, and ones whose texts hold every byte from 0x01 to
// 0xFF.

#include "config/ConfigParameter.h"
#include "config/Settings.h"

#include <cstdint>
#include <random>
#include <vector>

inline config::ConfigParameter randomImage(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    config::ConfigParameter image;
    for (auto& at : image) {
        at = static_cast<std::uint8_t>(byte(random));
    }
    return image;
}

// The default image with the text fields filled, eight bytes each, by the bytes 0x01 to 0xFF in
// turn: the texts of two images take them all.
inline std::vector<config::ConfigParameter> imagesHoldingEveryTextByte() {
    std::vector<config::ConfigParameter> images;
    int next = 1;
    while (next <= 0xFF) {
        config::ConfigParameter image = config::DefaultConfig;
        for (const config::SettingField& field : config::settingFields()) {
            if (field.kind != config::FieldKind::Text) {
                continue;
            }
            for (std::size_t i = 0; i < config::TextFieldSize && next <= 0xFF; ++i) {
                image[field.offset + i] = static_cast<std::uint8_t>(next++);
            }
        }
        images.push_back(image);
    }
    return images;
}
