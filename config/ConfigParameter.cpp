#include "ConfigParameter.h"

#include <initializer_list>

namespace config {

namespace {

constexpr ConfigParameter makeDefaultConfig() {
    ConfigParameter image{};
    auto put = [&image](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes) {
            image[at++] = byte;
        }
    };

    put(offset::Signature, {0x55, 0xAA, '0', '1', '2', '3', '4', '5', //
                            0xAA, 0x55, 0xCF, 0xCE, 0xCD, 0xCC, 0xCB, 0xCA});
    put(offset::CardTypeFlags, {0xE0, 0x54}); // ISO, AAMVA, CADMV; every track "Enable"
    put(offset::BeepEnable, {0x01, 0x02, 0x02, 0x01});

    // Every track of every format position on, the unused fifth one and the byte after it too.
    for (std::size_t at = offset::TrackFormatFlags; at < offset::TrackFormatFlags + 16; ++at) {
        image[at] = 0x80;
    }
    put(0x030, {'0', '9', '0', '9', '0', '0', '0', '1'});

    image[offset::EmptyMsgString] = 'N';
    image[offset::ErrorMsgString] = 'E';

    // The fifth format position has no controls but ships with the same texts.
    constexpr char prefixes[TrackCount] = {'%', ';', '+'};
    for (int format = 0; format <= CardFormatCount; ++format) {
        for (int track = 1; track <= TrackCount; ++track) {
            image[trackPrefixOffset(format, track)] = prefixes[track - 1];
            image[trackSuffixOffset(format, track)] = '?';
        }
    }
    return image;
}

} // namespace

constinit const ConfigParameter DefaultConfig = makeDefaultConfig();

ConfigParameter ConfigBuffer{};

} // namespace config
