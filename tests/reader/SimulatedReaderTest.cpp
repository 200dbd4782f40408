#include "SimulatedBus.h"

#include "config/ConfigParameter.h"
#include "reader/CommandExchange.h"

#include <algorithm>

namespace {

using SimulatedReaderTest = SimulatedBusTest;

config::ConfigParameter loadAll() {
    config::ConfigParameter image{};
    for (std::size_t block = 0; block < config::BlockCount; ++block) {
        std::span<std::uint8_t, 16> into{image.data() + block * 16, 16};
        EXPECT_EQ(reader::ReadConfigBlock(static_cast<std::uint16_t>(block * 16), into),
                  CommandResult::Ok);
    }
    return image;
}

TEST_F(SimulatedReaderTest, DefaultBusHasOneReaderHoldingTheDefaultImage) {
    sim.load_default_bus();

    EXPECT_EQ(loadAll(), config::DefaultConfig);

    EXPECT_EQ(sim.device_opens(0), 0);
    EXPECT_EQ(sim.device_opens(1), 0);
    EXPECT_EQ(sim.device_opens(2), 1);
}

TEST_F(SimulatedReaderTest, ErasedThenWrittenImageReadsBack) {
    const int reader = sim.add_device(ReaderVendor, 14);
    config::ConfigParameter image;
    for (std::size_t at = 0; at < image.size(); ++at) {
        image[at] = static_cast<std::uint8_t>(0xFF - at % 251);
    }

    ASSERT_EQ(reader::EraseConfig(0), CommandResult::Ok);
    const auto erased = sim.image(reader);
    EXPECT_TRUE(std::ranges::all_of(erased, [](std::uint8_t byte) { return byte == 0xFF; }));
    for (std::size_t block = 0; block < config::BlockCount; ++block) {
        std::span<const std::uint8_t, 16> from{image.data() + block * 16, 16};
        ASSERT_EQ(reader::WriteConfigBlock(static_cast<std::uint16_t>(block * 16), from),
                  CommandResult::Ok);
    }

    EXPECT_EQ(loadAll(), image);
}

} // namespace
