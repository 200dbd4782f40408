#pragma once

// A configuration image from the front of a fuzz input: its first 512 bytes, zeros after a
// short input.

#include "config/ConfigParameter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>

inline config::ConfigParameter consumeImage(FuzzedDataProvider& input) {
    config::ConfigParameter image{};
    std::ranges::copy(input.ConsumeBytes<std::uint8_t>(config::ConfigSize), image.begin());
    return image;
}
