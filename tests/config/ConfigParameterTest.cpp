/*
 * Checks the built-in default configuration image byte by byte against a literal copy, and checks
 * where the per-format track flags, prefixes and suffixes sit in the image. The expected image is
 * built from runs of literal bytes plus a loop for the repeating suffix bytes. It is then compared
 * offset by offset, so a mismatch reports its place. A parameterised suite then pins the three
 * offset functions for chosen format and track pairs, including a fifth format index that has no
 * named constant.
 */
#include "config/ConfigParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using config::ConfigParameter;
using config::DefaultConfig;

// A stretch of literal bytes placed at a starting offset in the expected image.
struct ByteRun {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
};

// The shipped default image written out literally; every byte not listed is 0.
const std::vector<ByteRun> DefaultRuns = {
    {0x000, {0x55, 0xAA, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35}},
    {0x008, {0xAA, 0x55, 0xCF, 0xCE, 0xCD, 0xCC, 0xCB, 0xCA}},
    {0x010, {0xE0, 0x54}},
    {0x013, {0x01, 0x02, 0x02, 0x01}},
    {0x020, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
    {0x028, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
    {0x030, {0x30, 0x39, 0x30, 0x39, 0x30, 0x30, 0x30, 0x31}},
    {0x070, {0x4E}},
    {0x078, {0x45}},
    {0x100, {0x25}},
    {0x130, {0x25}},
    {0x160, {0x25}},
    {0x190, {0x25}},
    {0x1C0, {0x25}},
    {0x110, {0x3B}},
    {0x140, {0x3B}},
    {0x170, {0x3B}},
    {0x1A0, {0x3B}},
    {0x1D0, {0x3B}},
    {0x120, {0x2B}},
    {0x150, {0x2B}},
    {0x180, {0x2B}},
    {0x1B0, {0x2B}},
    {0x1E0, {0x2B}},
};

TEST(DefaultConfig, HoldsExactlyTheShippedBytes) {
    ConfigParameter expected{};
    for (const ByteRun& run : DefaultRuns) {
        std::copy(run.bytes.begin(), run.bytes.end(), expected.begin() + run.offset);
    }
    // Every 16 bytes from 0x108 through 0x1E8, fifteen places in all, one for each format and
    // track pair at its prefix offset plus 8.
    for (std::size_t suffix = 0x108; suffix <= 0x1E8; suffix += 16) {
        expected[suffix] = 0x3F;
    }

    for (std::size_t i = 0; i < config::ConfigSize; ++i) {
        EXPECT_EQ(DefaultConfig[i], expected[i]) << "at offset " << std::hex << i;
    }
    // The count also catches stray bytes anywhere in the image: 48 bytes from the multi-byte runs,
    // 15 from single-byte runs and 15 from the loop give 78.
    EXPECT_EQ(std::count_if(DefaultConfig.begin(), DefaultConfig.end(),
                            [](std::uint8_t byte) { return byte != 0; }),
              78);
}

struct TrackPlace {
    int format;
    int track;
    std::size_t flags;
    std::size_t prefix;
    std::size_t suffix;
};

class TrackOffsets : public testing::TestWithParam<TrackPlace> {};

TEST_P(TrackOffsets, PlaceEachFormatAndTrack) {
    const TrackPlace& place = GetParam();
    EXPECT_EQ(config::trackFormatFlagsOffset(place.format, place.track), place.flags);
    EXPECT_EQ(config::trackPrefixOffset(place.format, place.track), place.prefix);
    EXPECT_EQ(config::trackSuffixOffset(place.format, place.track), place.suffix);
}

// The listed values fit flags = 0x020 + 3·format + track − 1, prefix = 0x100 + 0x30·format +
// 0x10·(track − 1) and suffix = prefix + 8, with AAMVA as format 1. For AAMVA track 2 that gives
// 0x024, 0x140 and 0x148.
INSTANTIATE_TEST_SUITE_P(Layout, TrackOffsets,
                         testing::Values(TrackPlace{config::ISO, 1, 0x020, 0x100, 0x108},
                                         TrackPlace{config::ISO, 3, 0x022, 0x120, 0x128},
                                         TrackPlace{config::AAMVA, 2, 0x024, 0x140, 0x148},
                                         TrackPlace{config::CADMV, 1, 0x026, 0x160, 0x168},
                                         TrackPlace{config::JIS, 3, 0x02B, 0x1B0, 0x1B8},
                                         TrackPlace{4, 1, 0x02C, 0x1C0, 0x1C8},
                                         TrackPlace{4, 3, 0x02E, 0x1E0, 0x1E8}));

} // namespace
