// The simulated bus as a subprocess of a test gets it: described in the file that SIMREADER_BUS
// names, its state written to the file that SIMREADER_STATE names. The library is loaded from a
// copy of its own, so that it starts afresh and reads the environment, as in a new process.

#include "SimulatedBus.h"

#include "config/ConfigParameter.h"
#include "reader/CommandExchange.h"

#include <toml++/toml.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Writes two lowercase hex digits per byte, high nibble first: {0x07, 0xA4} gives "07a4". This is
// the form in which the state file holds an image.
std::string hex(const std::uint8_t* bytes, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += "0123456789abcdef"[bytes[i] >> 4];
        text += "0123456789abcdef"[bytes[i] & 0xF];
    }
    return text;
}

class SimulatedBusFileTest : public ::testing::Test {
protected:
    // mkdtemp replaces XXXXXX with a fresh suffix and creates the folder. Both variables are set
    // before any load, because the copy reads them when it is loaded.
    SimulatedBusFileTest() {
        std::string pattern = (fs::temp_directory_path() / "simbus-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        library = folder / "libhidapi-hidraw.so.0";
        fs::copy_file(SIMREADER_LIBRARY, library);
        setenv("SIMREADER_BUS", (folder / "bus.toml").c_str(), 1);
        setenv("SIMREADER_STATE", (folder / "state.toml").c_str(), 1);
    }

    // The library is released before the variables are unset and the folder is removed. The tests
    // read state.toml after a release, so the folder must still exist at that point.
    ~SimulatedBusFileTest() override {
        reader::ReleaseHidLibrary();
        unsetenv("SIMREADER_BUS");
        unsetenv("SIMREADER_STATE");
        fs::remove_all(folder);
    }

    void writeBus(const std::string& text) const { std::ofstream(folder / "bus.toml") << text; }

    // The path that the loaded copy gives a device.
    std::string pathOf(int device) const {
        // RTLD_NOLOAD returns the copy that is already loaded without loading it again, so pathOf
        // is only meaningful after LoadHidLibrary. dlclose then drops the reference that this call
        // added.
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        const auto get =
            reinterpret_cast<decltype(&simreader_get_path)>(dlsym(handle, "simreader_get_path"));
        std::string path = get(device);
        dlclose(handle);
        return path;
    }

    fs::path folder;
    fs::path library;
};

// Image byte i is i*13+7 taken mod 256, so the first three bytes are 7, 20 and 33. Any misplaced
// byte shows up in the comparisons below.
TEST_F(SimulatedBusFileTest, TheFileSetsUpDevicesStringsImagesAndFaultsAndTheStateIsWritten) {
    std::array<std::uint8_t, 512> image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 13 + 7);
    }
    std::ofstream(folder / "reader.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), image.size());
    // Four devices: one of another vendor; a reader with strings, an image, a stuck byte and a
    // failing reply read at exchange 1; a reader whose open fails with EACCES; and an unplugged
    // reader.
    writeBus(R"(
        [[device]]
        vendor_id = 0x1209
        product_id = 1

        [[device]]
        vendor_id = 0x0801
        product_id = 3
        path = "/dev/hidraw4"
        manufacturer_string = "Maker"
        product_string = "Card Reader é"
        serial_number = "SN-0001"
        image_file = "reader.bin"
        stuck_bytes = [{ offset = 0x1F, value = 0x11 }]
        faults = [{ exchange = 1, kind = "fail_reply_read" }]

        [[device]]
        vendor_id = 0x0801
        product_id = 9
        serial_number = "SN-0002"
        open_error = "EACCES"

        [[device]]
        vendor_id = 0x0801
        product_id = 14
        plugged = false
    )");
    reader::HidLibrary = reader::LoadHidLibrary(library.c_str());
    ASSERT_NE(reader::HidLibrary, nullptr);

    // Only the two plugged readers are listed, without the other vendor and the unplugged reader.
    // Device 2 names no path, so its path comes from the library.
    const std::vector<reader::ReaderCandidate> expected = {
        {"/dev/hidraw4", ReaderVendor, 3, L"Maker", L"Card Reader \u00e9", L"SN-0001"},
        {pathOf(2), ReaderVendor, 9, L"", L"", L"SN-0002"},
    };
    EXPECT_EQ(reader::ListReaders(), expected);
    EXPECT_FALSE(reader::OpenReader(pathOf(2)));
    // A plugged device at a path of the library's own has its file there; an unplugged one has
    // none.
    EXPECT_TRUE(fs::is_regular_file(pathOf(2)));
    EXPECT_FALSE(fs::exists(pathOf(3)));
    // Device 0 and the unplugged device 3 both get paths from the library, and these share one
    // folder.
    EXPECT_EQ(fs::path(pathOf(0)).parent_path(), fs::path(pathOf(3)).parent_path());

    Block block{};
    EXPECT_EQ(reader::ReadConfigBlock(0x00, block), CommandResult::Ok);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), image.begin()));
    // The read at 0x00 was the first exchange, so this second read meets the fail_reply_read fault
    // at exchange 1; the retry that follows succeeds.
    EXPECT_EQ(reader::ReadConfigBlock(0x10, block), CommandResult::ReplyNotRead);
    EXPECT_EQ(reader::ReadConfigBlock(0x10, block), CommandResult::Ok);
    // Block 0x10 holds image bytes 16 to 31, so block[15] is byte 0x1F, which the stuck byte
    // forces to 0x11.
    EXPECT_EQ(block[15], 0x11);
    reader::ReleaseHidLibrary();

    const toml::table state = toml::parse_file((folder / "state.toml").string());
    // The state's image carries the stuck value, so the expected image is patched the same way.
    image[0x1F] = 0x11;
    const toml::array& devices = *state["device"].as_array();
    // All four devices appear in the state, whether listed or not.
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[1].as_table()->at("image").value<std::string>(),
              hex(image.data(), image.size()));
    EXPECT_EQ(devices[1].as_table()->at("opens").value<int>(), 2);
    EXPECT_EQ(devices[2].as_table()->at("opens").value<int>(), 1);
    // Three sends for three reads, the failed one included. Every command is a read to device 1
    // whose 16 data bytes are zero, written as 32 zeros.
    EXPECT_EQ(state["counters"]["sends"].value<int>(), 3);
    EXPECT_EQ(state["counters"]["exits"].value<int>(), 1);
    const toml::array& commands = *state["command"].as_array();
    ASSERT_EQ(commands.size(), 3u);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const toml::table& command = *commands[i].as_table();
        EXPECT_EQ(command["device"].value<int>(), 1);
        EXPECT_EQ(command["command"].value<std::string>(), "r");
        EXPECT_EQ(command["address"].value<int>(), i == 0 ? 0x00 : 0x10);
        EXPECT_EQ(command["data"].value<std::string>(), std::string(32, '0'));
    }
}

// 1024 'a' digits make a 512-byte image of 0xAA. The refusal's 32 'c' digits are the 16 bytes
// 0xCC, returned with status "3".
TEST_F(SimulatedBusFileTest, ImagesRefusalsAndFaultsCanBeWrittenInTheFile) {
    writeBus(R"(
        [[device]]
        vendor_id = 0x0801
        product_id = 1
        image = ")" +
             std::string(1024, 'a') + R"("
        refusals = [{ command = "r", address = 0x20, status = "3", data = ")" +
             std::string(32, 'c') + R"(" }]
        faults = [{ exchange = 1, kind = "unplug" }]

        [[device]]
        vendor_id = 0x0801
        product_id = 2
        refusals = [{ command = "w", address = 0x20 }]
    )");
    reader::HidLibrary = reader::LoadHidLibrary(library.c_str());

    Block block{};
    // The refused read still fills the block, with the refusal's data.
    EXPECT_EQ(reader::ReadConfigBlock(0x20, block), CommandResult::Refused);
    EXPECT_EQ(block, filled(0xCC));
    // The first reader goes at its second exchange; the exchange's reconnect finds the second.
    EXPECT_EQ(reader::WriteConfigBlock(0x20, filled(1)), CommandResult::Refused);
    EXPECT_EQ(reader::ReadConfigBlock(0x00, block), CommandResult::Ok);
    // The second reader's default image, not the first reader's 0xAA.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), config::DefaultConfig.begin()));
    reader::ReleaseHidLibrary();

    const toml::table state = toml::parse_file((folder / "state.toml").string());
    // The write never reached device 0, so its image is unchanged and it was opened only once.
    EXPECT_EQ(state["device"][0]["image"].value<std::string>(), std::string(1024, 'a'));
    EXPECT_EQ(state["device"][0]["opens"].value<int>(), 1);
    const toml::array& commands = *state["command"].as_array();
    // The read went to device 0; the write that follows, after the reconnect, went to device 1.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].as_table()->at("device").value<int>(), 0);
    EXPECT_EQ(commands[1].as_table()->at("device").value<int>(), 1);
    EXPECT_EQ(commands[1].as_table()->at("command").value<std::string>(), "w");
}

// A state file left by an earlier process gives each device its image, over the bus file's;
// devices it does not name keep theirs.
TEST_F(SimulatedBusFileTest, AStateFileLeftBeforeGivesTheDevicesTheirImages) {
    writeBus(R"(
        [[device]]
        vendor_id = 0x0801
        product_id = 1
        image = ")" +
             std::string(1024, 'a') + R"("

        [[device]]
        vendor_id = 0x0801
        product_id = 2
    )");
    // Only the first device is named, as the first entry of the state's device array. Its 1024 'b'
    // digits give 0xBB throughout, replacing the bus file's 0xAA.
    std::ofstream(folder / "state.toml")
        << "[[device]]\nimage = \"" << std::string(1024, 'b') << "\"\nopens = 3\n";
    reader::HidLibrary = reader::LoadHidLibrary(library.c_str());

    Block block{};
    // Each device is opened directly by its path, so each read goes to the device chosen.
    ASSERT_TRUE(reader::OpenReader(pathOf(0)));
    EXPECT_EQ(reader::ReadConfigBlock(0x00, block), CommandResult::Ok);
    EXPECT_EQ(block, filled(0xBB));
    ASSERT_TRUE(reader::OpenReader(pathOf(1)));
    EXPECT_EQ(reader::ReadConfigBlock(0x00, block), CommandResult::Ok);
    // Device 1, not named in the state file, keeps its default image.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), config::DefaultConfig.begin()));
    reader::ReleaseHidLibrary();
}

// Each bad bus file must end the process from inside LoadHidLibrary, with a message that starts
// with "simreader:" and says where the fault is. EXPECT_DEATH runs each load in a child process,
// so the parent never has the library loaded.
TEST_F(SimulatedBusFileTest, ABadFileStopsTheProcessAndSaysWhere) {
    struct Case {
        const char* bus;
        const char* message;
    };
    // The last case's message is matched only as far as the line, which leaves the parser's own
    // wording open.
    const Case cases[] = {
        {"[[device]]\nvendor_id = 0x0801\nproduct_id = 3\ncolour = \"red\"\n",
         "bus.toml: line 4: unknown key colour"},
        {"[[device]]\nvendor_id = 0x0801\n", "bus.toml: line 1: missing product_id"},
        {"[[device]]\nvendor_id = 0x0801\nproduct_id = 3\nimage = \"00\"\n",
         "line 4: image must be 1024 hex digits"},
        {"[[device]]\nvendor_id = 0x0801\nproduct_id = 3\nfaults = [{ exchange = 1, kind = "
         "\"melt\" }]\n",
         "line 4: unknown fault kind melt"},
        {"[[device]]\nvendor_id = 0x0801\nproduct_id = 3\nfaults = [{ exchange = 1, kind = "
         "\"pause\" }]\n",
         "line 4: missing fifo"},
        {"[[device]\n", "bus.toml: line 1: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bus);
        writeBus(c.bus);
        EXPECT_DEATH(static_cast<void>(reader::LoadHidLibrary(library.c_str())),
                     std::string("simreader: .*") + c.message);
    }
}

} // namespace
