/*
 * Sets up the simulated bus from the TOML file that SIMREADER_BUS names and writes its state to
 * SIMREADER_STATE. Each key and value is checked with small helpers that throw BadBus, which
 * carries the line number. Each [[device]] table is turned into calls on the control functions,
 * keyed by the index that simreader_add_device returns. readOrStop turns any error into a message
 * and abort(). When the file sets keep_images, the images saved by an earlier process are read
 * back after the bus is built.
 */
#include "simreader/SimBusFile.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// The control functions are the library's interface; referenced here, they must stay exported.
#pragma GCC visibility push(default)
#include "simreader/SimReaderControl.h"
#pragma GCC visibility pop

namespace simreader {

namespace {

// 512 bytes, given as 1024 hex digits in "image".
constexpr std::size_t ImageSize = 512;
// A refusal's or command's data block: 32 hex digits.
constexpr std::size_t BlockSize = 16;
// A whole reply frame: 50 hex digits.
constexpr std::size_t FrameSize = 25;

// A problem with the bus file, with the line it is on.
class BadBus : public std::runtime_error {
public:
    BadBus(const toml::node& where, const std::string& what)
        : std::runtime_error("line " + std::to_string(where.source().begin.line) + ": " + what) {}
};

std::vector<unsigned char> fromHex(const toml::node& node, std::size_t size, const char* key) {
    const std::optional<std::string> text = node.value<std::string>();
    // A value that is not a string, and one of the wrong length, fail the same way; for size 16
    // exactly 32 digits are needed.
    if (!text || text->size() != 2 * size) {
        throw BadBus(node,
                     std::string(key) + " must be " + std::to_string(2 * size) + " hex digits");
    }
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        const std::string pair = text->substr(2 * i, 2);
        // Each pair is checked first, so stoul only ever sees two hex digits and never a sign or a
        // space. For example, "0aFF" with size 2 gives {0x0A, 0xFF}.
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            throw BadBus(node, std::string(key) + " holds a character that is no hex digit");
        }
        bytes[i] = static_cast<unsigned char>(std::stoul(pair, nullptr, 16));
    }
    return bytes;
}

std::string toHex(const unsigned char* bytes, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // The high nibble comes first, in lowercase: 0xA5 gives "a5". fromHex accepts either case,
        // so the output reads back.
        text += "0123456789abcdef"[bytes[i] >> 4];
        text += "0123456789abcdef"[bytes[i] & 0xF];
    }
    return text;
}

// The first unknown key fails at its value's line, so a misspelt key is reported rather than
// ignored.
void onlyKeys(const toml::table& table, const std::set<std::string>& known) {
    for (const auto& [key, value] : table) {
        if (!known.contains(std::string(key.str()))) {
            throw BadBus(value, "unknown key " + std::string(key.str()));
        }
    }
}

const toml::node& required(const toml::table& table, const char* key) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
        // The key is absent, so the error points at the enclosing table's line.
        throw BadBus(table, std::string("missing ") + key);
    }
    return *node;
}

long long integer(const toml::node& node, const char* key, long long low, long long high) {
    const std::optional<long long> value = node.value<long long>();
    // Both bounds are inclusive.
    if (!value || *value < low || *value > high) {
        throw BadBus(node, std::string(key) + " must be a whole number from " +
                               std::to_string(low) + " to " + std::to_string(high));
    }
    return *value;
}

std::string text(const toml::node& node, const char* key) {
    const std::optional<std::string> value = node.value<std::string>();
    if (!value) {
        throw BadBus(node, std::string(key) + " must be a string");
    }
    return *value;
}

bool boolean(const toml::node& node, const char* key) {
    const std::optional<bool> value = node.value<bool>();
    if (!value) {
        throw BadBus(node, std::string(key) + " must be true or false");
    }
    return *value;
}

char letter(const toml::node& node, const char* key) {
    const std::string value = text(node, key);
    // Counts bytes, so a character that takes more than one byte in UTF-8 is refused.
    if (value.size() != 1) {
        throw BadBus(node, std::string(key) + " must be one character");
    }
    return value[0];
}

// Wide strings hold the UTF-8 text's characters.
std::wstring wide(const toml::node& node, const char* key) {
    const std::string utf8 = text(node, key);
    std::wstring result;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte sets how many continuation bytes follow. For "é" (C3 A9), 0xC3 gives extra
        // 1, c = 0xC3 & 0x1F = 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        // The i + k bound stops at the end of the text when a sequence is cut short.
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        result += static_cast<wchar_t>(c);
        i += 1 + static_cast<std::size_t>(extra);
    }
    return result;
}

const toml::array& arrayOf(const toml::node& node, const char* key) {
    const toml::array* array = node.as_array();
    if (array == nullptr) {
        throw BadBus(node, std::string(key) + " must be an array");
    }
    return *array;
}

const toml::table& tableOf(const toml::node& node, const char* key) {
    const toml::table* table = node.as_table();
    if (table == nullptr) {
        throw BadBus(node, std::string(key) + " must hold tables");
    }
    return *table;
}

int errorNumber(const toml::node& node) {
    static const std::map<std::string, int> names = {
        {"EACCES", EACCES}, {"EPERM", EPERM}, {"EBUSY", EBUSY}, {"ENOENT", ENOENT},
        {"ENODEV", ENODEV}, {"ENXIO", ENXIO}, {"EIO", EIO},
    };
    // A number is tried first; text() would refuse it as not a string.
    if (node.is_integer()) {
        return static_cast<int>(integer(node, "open_error", 1, 4095));
    }
    const auto found = names.find(text(node, "open_error"));
    if (found == names.end()) {
        throw BadBus(node, "open_error must be EACCES, EPERM, EBUSY, ENOENT, ENODEV, ENXIO, EIO "
                           "or a number");
    }
    return found->second;
}

void addFault(int device, const toml::table& fault, const std::filesystem::path& folder) {
    onlyKeys(fault, {"exchange", "kind", "length", "reply", "fifo"});
    const int exchange =
        static_cast<int>(integer(required(fault, "exchange"), "exchange", 0, 1'000'000));
    const std::string kind = text(required(fault, "kind"), "kind");
    // A lambda, so "length" is required only by the two short kinds that call it.
    auto length = [&] {
        return static_cast<int>(integer(required(fault, "length"), "length", 0, FrameSize));
    };
    if (kind == "fail_send") {
        simreader_fail_send(device, exchange);
    } else if (kind == "short_send") {
        simreader_short_send(device, exchange, length());
    } else if (kind == "fail_reply_read") {
        simreader_fail_reply_read(device, exchange);
    } else if (kind == "short_reply") {
        simreader_short_reply(device, exchange, length());
    } else if (kind == "reply") {
        simreader_set_reply(device, exchange,
                            fromHex(required(fault, "reply"), FrameSize, "reply").data());
    } else if (kind == "unplug") {
        // The last argument is 0, so the device stays unplugged after that exchange.
        simreader_unplug_at(device, exchange, 0);
    } else if (kind == "pause") {
        simreader_pause_at(device, exchange,
                           (folder / text(required(fault, "fifo"), "fifo")).string().c_str());
    } else {
        throw BadBus(fault, "unknown fault kind " + kind);
    }
}

void addRefusal(int device, const toml::table& refusal) {
    onlyKeys(refusal, {"command", "address", "status", "data"});
    const char command = letter(required(refusal, "command"), "command");
    const auto address =
        static_cast<unsigned short>(integer(required(refusal, "address"), "address", 0, 0xFFFF));
    const toml::node* status = refusal.get("status");
    const toml::node* data = refusal.get("data");
    const std::vector<unsigned char> bytes =
        data != nullptr ? fromHex(*data, BlockSize, "data") : std::vector<unsigned char>();
    simreader_refuse(device, command, address,
                     status != nullptr ? static_cast<unsigned char>(letter(*status, "status"))
                                       : '1',
                     bytes.empty() ? nullptr : bytes.data());
}

std::vector<unsigned char> imageFile(const toml::node& node, const std::filesystem::path& folder) {
    // Like fifo, the file is found relative to the bus file's folder.
    const std::filesystem::path file = folder / text(node, "image_file");
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw BadBus(node, "cannot read " + file.string());
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    // The file must hold exactly ImageSize bytes, neither more nor fewer.
    if (bytes.size() != ImageSize) {
        throw BadBus(node, file.string() + " does not hold 512 bytes");
    }
    return bytes;
}

void addDevice(const toml::table& table, const std::filesystem::path& folder) {
    onlyKeys(table, {"vendor_id", "product_id", "path", "manufacturer_string", "product_string",
                     "serial_number", "image", "image_file", "plugged", "open_error",
                     "device_info_fails", "identity_on_open", "stuck_bytes", "refusals", "faults"});
    // Every later call addresses the device by this index.
    const int device = simreader_add_device(
        static_cast<unsigned short>(integer(required(table, "vendor_id"), "vendor_id", 0, 0xFFFF)),
        static_cast<unsigned short>(
            integer(required(table, "product_id"), "product_id", 0, 0xFFFF)));

    if (const toml::node* path = table.get("path")) {
        simreader_set_path(device, text(*path, "path").c_str());
    }
    auto optionalWide = [&](const char* key) -> std::optional<std::wstring> {
        const toml::node* node = table.get(key);
        return node != nullptr ? std::optional(wide(*node, key)) : std::nullopt;
    };
    const auto manufacturer = optionalWide("manufacturer_string");
    const auto product = optionalWide("product_string");
    const auto serial = optionalWide("serial_number");
    // All three strings are set together; a missing key becomes a null string in the device's
    // record.
    simreader_set_strings(device, manufacturer ? manufacturer->c_str() : nullptr,
                          product ? product->c_str() : nullptr, serial ? serial->c_str() : nullptr);

    // Both keys are checked before either image is applied.
    if (table.contains("image") && table.contains("image_file")) {
        throw BadBus(table, "give image or image_file, not both");
    }
    if (const toml::node* image = table.get("image")) {
        simreader_set_image(device, fromHex(*image, ImageSize, "image").data());
    }
    if (const toml::node* image = table.get("image_file")) {
        simreader_set_image(device, imageFile(*image, folder).data());
    }
    // A missing "plugged" leaves the device plugged; only false unplugs it.
    if (const toml::node* plugged = table.get("plugged");
        plugged && !boolean(*plugged, "plugged")) {
        simreader_unplug(device);
    }
    if (const toml::node* error = table.get("open_error")) {
        simreader_fail_open_with(device, errorNumber(*error));
    }
    if (const toml::node* fails = table.get("device_info_fails");
        fails && boolean(*fails, "device_info_fails")) {
        simreader_fail_device_info(device);
    }
    if (const toml::node* identity = table.get("identity_on_open")) {
        const toml::array& ids = arrayOf(*identity, "identity_on_open");
        // Exactly two entries, vendor first.
        if (ids.size() != 2) {
            throw BadBus(*identity, "identity_on_open must be [vendor_id, product_id]");
        }
        simreader_set_identity_on_open(
            device, static_cast<unsigned short>(integer(*ids.get(0), "vendor_id", 0, 0xFFFF)),
            static_cast<unsigned short>(integer(*ids.get(1), "product_id", 0, 0xFFFF)));
    }
    if (const toml::node* stuck = table.get("stuck_bytes")) {
        for (const toml::node& entry : arrayOf(*stuck, "stuck_bytes")) {
            const toml::table& byte = tableOf(entry, "stuck_bytes");
            onlyKeys(byte, {"offset", "value"});
            simreader_stick_byte(
                device,
                static_cast<unsigned short>(
                    integer(required(byte, "offset"), "offset", 0, ImageSize - 1)),
                static_cast<unsigned char>(integer(required(byte, "value"), "value", 0, 0xFF)));
        }
    }
    if (const toml::node* refusals = table.get("refusals")) {
        for (const toml::node& entry : arrayOf(*refusals, "refusals")) {
            addRefusal(device, tableOf(entry, "refusals"));
        }
    }
    if (const toml::node* faults = table.get("faults")) {
        for (const toml::node& entry : arrayOf(*faults, "faults")) {
            addFault(device, tableOf(entry, "faults"), folder);
        }
    }
}

// Sets up the bus the file describes; true when it asks for its readers to keep their images.
bool loadBus(const std::string& file) {
    // The file is parsed and its top-level keys checked before simreader_reset, which discards the
    // bus in place, including the one built at load.
    const toml::table root = toml::parse_file(file);
    onlyKeys(root, {"device", "keep_images"});
    simreader_reset();
    if (const toml::node* devices = root.get("device")) {
        // The folder that relative image_file and fifo names are taken from.
        const std::filesystem::path folder = std::filesystem::path(file).parent_path();
        for (const toml::node& entry : arrayOf(*devices, "device")) {
            addDevice(tableOf(entry, "device"), folder);
        }
    }
    const toml::node* keep = root.get("keep_images");
    // A missing keep_images means false.
    return keep != nullptr && boolean(*keep, "keep_images");
}

// Records one entry per device in index order, holding its image in hex and its open count. Then
// come the bus counters and each logged command, with its data block in hex.
toml::table state() {
    toml::array devices;
    for (int device = 0; device < simreader_device_count(); ++device) {
        unsigned char image[ImageSize];
        simreader_get_image(device, image);
        devices.push_back(toml::table{
            {"image", toHex(image, ImageSize)},
            {"opens", simreader_device_opens(device)},
        });
    }
    SimReaderCounters counters{};
    simreader_get_counters(&counters);
    toml::array commands;
    for (int index = 0; index < simreader_command_count(); ++index) {
        SimReaderCommand command{};
        simreader_get_command(index, &command);
        commands.push_back(toml::table{
            {"device", command.device},
            {"command", std::string(1, command.command)},
            {"address", command.address},
            {"data", toHex(command.data, BlockSize)},
        });
    }
    return toml::table{
        {"device", devices},
        {"counters",
         toml::table{
             {"enumerations", counters.enumerations},
             {"free_enumerations", counters.free_enumerations},
             {"lists_held", counters.lists_held},
             {"opens", counters.opens},
             {"closes", counters.closes},
             {"open_handles", counters.open_handles},
             {"sends", counters.sends},
             {"reads", counters.reads},
             {"exits", counters.exits},
             {"open_at_exit", counters.open_at_exit},
             {"bad_handle_calls", counters.bad_handle_calls},
         }},
        {"command", commands},
    };
}

// Runs read, which reads file; a file that cannot be read stops the process, saying where.
template <typename Read> void readOrStop(const char* file, Read read) {
    try {
        read();
    } catch (const toml::parse_error& error) {
        std::fprintf(stderr, "simreader: %s: line %u: %s\n", file,
                     static_cast<unsigned>(error.source().begin.line),
                     std::string(error.description()).c_str());
        std::abort();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "simreader: %s: %s\n", file, error.what());
        std::abort();
    }
}

void loadImagesFromState() {
    const char* file = std::getenv("SIMREADER_STATE");
    // A missing state file only means no earlier process saved one; the images stay as the bus
    // file set them.
    if (file == nullptr || *file == '\0' || !std::filesystem::exists(file)) {
        return;
    }
    readOrStop(file, [file] {
        const toml::table state = toml::parse_file(file);
        // A missing "device" key yields an empty node whose as_array() is null.
        const toml::array* devices = state["device"].as_array();
        if (devices == nullptr) {
            return;
        }
        // The bus's devices by their place; a state of another bus may hold more or fewer.
        const int count = std::min(simreader_device_count(), static_cast<int>(devices->size()));
        for (int device = 0; device < count; ++device) {
            // A device entry without "image" keeps the image the bus file gave it.
            if (const toml::node* image = tableOf(*devices->get(device), "device").get("image")) {
                simreader_set_image(device, fromHex(*image, ImageSize, "image").data());
            }
        }
    });
}

} // namespace

bool loadBusFromEnvironment() {
    const char* file = std::getenv("SIMREADER_BUS");
    if (file == nullptr || *file == '\0') {
        return false;
    }
    bool keepImages = false;
    readOrStop(file, [file, &keepImages] { keepImages = loadBus(file); });
    // The bus is rebuilt first, so the restored images land on its new devices and replace any
    // image or image_file given.
    if (keepImages) {
        loadImagesFromState();
    }
    return true;
}

void saveStateToEnvironment() {
    const char* file = std::getenv("SIMREADER_STATE");
    if (file == nullptr || *file == '\0') {
        return;
    }
    // Truncates, so the file holds only the latest state.
    std::ofstream out(file, std::ios::trunc);
    out << state() << '\n';
    // A failed write is only reported; the process goes on.
    if (!out) {
        std::fprintf(stderr, "simreader: cannot write %s\n", file);
    }
}

} // namespace simreader
