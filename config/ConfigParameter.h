#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace config {

// The reader's whole configuration: 512 bytes, moved as 32 blocks of 16.
inline constexpr std::size_t ConfigSize = 512;
inline constexpr std::size_t BlockSize = 16;
inline constexpr std::size_t BlockCount = ConfigSize / BlockSize;
inline constexpr std::size_t TextFieldSize = 8;

using ConfigParameter = std::array<std::uint8_t, ConfigSize>;

// Order in which the image lists the per-format fields.
enum CardFormat : int { ISO = 0, AAMVA = 1, CADMV = 2, JIS = 3 };
inline constexpr int CardFormatCount = 4;
inline constexpr int TrackCount = 3;
// The formats as the window names their pages and controls.
inline constexpr std::array<const char*, CardFormatCount> CardFormatNames = {"ISO", "AAMVA",
                                                                             "CADMV", "JIS"};
// The formats as the settings' keys name them.
inline constexpr std::array<const char*, CardFormatCount> CardFormatKeys = {"iso", "aamva", "cadmv",
                                                                            "jis"};

// Named offsets of the fields the tool interprets.
namespace offset {
inline constexpr std::size_t Signature = 0x000;
inline constexpr std::size_t CardTypeFlags = 0x010;
inline constexpr std::size_t TrackIdModes = 0x011;
inline constexpr std::size_t KeypressMode = 0x012;
inline constexpr std::size_t BeepEnable = 0x013;
inline constexpr std::size_t TrackErrorMode = 0x014;
inline constexpr std::size_t AddEnterMode = 0x015;
inline constexpr std::size_t TrackFormatFlags = 0x020;
// Flag bytes of a fifth format position that has no controls; every encode sets them to 0x80.
inline constexpr std::size_t UnusedTrackFormatFlags = 0x02C;
inline constexpr std::size_t PostCardString = 0x060;
inline constexpr std::size_t PreCardString = 0x068;
inline constexpr std::size_t EmptyMsgString = 0x070;
inline constexpr std::size_t ErrorMsgString = 0x078;
inline constexpr std::size_t TrackPrefix = 0x100;
} // namespace offset

// track counts from 1, as on the window.
constexpr std::size_t trackFormatFlagsOffset(int format, int track) {
    return offset::TrackFormatFlags + 3 * format + (track - 1);
}
constexpr std::size_t trackPrefixOffset(int format, int track) {
    return offset::TrackPrefix + 48 * format + 16 * (track - 1);
}
constexpr std::size_t trackSuffixOffset(int format, int track) {
    return trackPrefixOffset(format, track) + TextFieldSize;
}

// The built-in default image; never changes.
extern const ConfigParameter DefaultConfig;

// The working image: what the next download sends and what a load fills.
extern ConfigParameter ConfigBuffer;

} // namespace config
