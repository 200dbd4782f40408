/*
 * Loads the simulated reader library with dlopen and binds each of its simreader_ control
 * functions to a public function-pointer member named without that prefix, so tests can drive the
 * same bus that the tool sees. The constructor resolves every symbol at once and throws
 * std::runtime_error if the file or any symbol is missing, so a constructed object has every
 * pointer set. The helper methods turn the library's out-parameter and null-return conventions
 * into returned values or std::out_of_range exceptions.
 */
#pragma once

// The simulated reader's control functions, looked up in the same library file that the tool
// loads, so that both work on one simulated bus.

#include "simreader/SimReaderControl.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <dlfcn.h>

class SimReader {
public:
    explicit SimReader(const char* file)
        : handle_(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) {
            throw std::runtime_error(std::string("cannot load ") + file);
        }
// Pastes "simreader_" before the member name and casts the found address to the member's own
// pointer type; BIND_SIMREADER(reset), for instance, looks up "simreader_reset". It relies on
// handle_ having been set in the initializer list above.
#define BIND_SIMREADER(name) name = reinterpret_cast<decltype(name)>(symbol("simreader_" #name))
        BIND_SIMREADER(reset);
        BIND_SIMREADER(load_default_bus);
        BIND_SIMREADER(add_device);
        BIND_SIMREADER(set_strings);
        BIND_SIMREADER(set_path);
        BIND_SIMREADER(get_path);
        BIND_SIMREADER(device_folder);
        BIND_SIMREADER(set_image);
        BIND_SIMREADER(get_image);
        BIND_SIMREADER(refuse);
        BIND_SIMREADER(clear_refusals);
        BIND_SIMREADER(stick_byte);
        BIND_SIMREADER(set_reply);
        BIND_SIMREADER(fail_send);
        BIND_SIMREADER(short_send);
        BIND_SIMREADER(fail_reply_read);
        BIND_SIMREADER(short_reply);
        BIND_SIMREADER(unplug);
        BIND_SIMREADER(plug);
        BIND_SIMREADER(unplug_at);
        BIND_SIMREADER(pause_at);
        BIND_SIMREADER(fail_open);
        BIND_SIMREADER(fail_open_with);
        BIND_SIMREADER(fail_device_info);
        BIND_SIMREADER(set_identity_on_open);
        BIND_SIMREADER(get_counters);
        BIND_SIMREADER(device_count);
        BIND_SIMREADER(device_opens);
        BIND_SIMREADER(command_count);
        BIND_SIMREADER(get_command);
#undef BIND_SIMREADER
    }
    // Kept loaded for the whole run: the bus must outlive every load and release by the tool.
    SimReader(const SimReader&) = delete;
    SimReader& operator=(const SimReader&) = delete;

    // Throws instead of returning null, so a lookup can never leave a bound member null.
    void* symbol(const char* name) const {
        void* found = dlsym(handle_, name);
        if (found == nullptr) {
            throw std::runtime_error(std::string("missing ") + name);
        }
        return found;
    }

    SimReaderCounters counters() const {
        SimReaderCounters now{};
        get_counters(&now);
        return now;
    }

    SimReaderCommand command(int index) const {
        SimReaderCommand entry{};
        // get_command returns 0 past the end of the log, so command(command_count()) throws.
        if (get_command(index, &entry) == 0) {
            throw std::out_of_range("no command " + std::to_string(index));
        }
        return entry;
    }

    // The device's path, where its file stands while it is plugged in.
    std::string path(int device) const {
        // Copying into std::string means the returned path stays valid after a later set_path on
        // that device.
        const char* path = get_path(device);
        if (path == nullptr) {
            throw std::out_of_range("no device " + std::to_string(device));
        }
        return path;
    }

    // A path in the library's folder of device files, for a device moved there.
    std::string pathInFolder(const std::string& name) const {
        // With name "simhid2" the result is "<folder>/simhid2", the form of a default device path.
        return std::string(device_folder()) + "/" + name;
    }

    std::array<std::uint8_t, 512> image(int device) const {
        // The 512 bytes match the image512 buffer that get_image fills.
        std::array<std::uint8_t, 512> bytes{};
        get_image(device, bytes.data());
        return bytes;
    }

    // Each member takes its type from the header's declaration, so a signature change there
    // changes the pointer type and the cast in BIND_SIMREADER with it.
    decltype(&::simreader_reset) reset;
    decltype(&::simreader_load_default_bus) load_default_bus;
    decltype(&::simreader_add_device) add_device;
    decltype(&::simreader_set_strings) set_strings;
    decltype(&::simreader_set_path) set_path;
    decltype(&::simreader_get_path) get_path;
    decltype(&::simreader_device_folder) device_folder;
    decltype(&::simreader_set_image) set_image;
    decltype(&::simreader_get_image) get_image;
    decltype(&::simreader_refuse) refuse;
    decltype(&::simreader_clear_refusals) clear_refusals;
    decltype(&::simreader_stick_byte) stick_byte;
    decltype(&::simreader_set_reply) set_reply;
    decltype(&::simreader_fail_send) fail_send;
    decltype(&::simreader_short_send) short_send;
    decltype(&::simreader_fail_reply_read) fail_reply_read;
    decltype(&::simreader_short_reply) short_reply;
    decltype(&::simreader_unplug) unplug;
    decltype(&::simreader_plug) plug;
    decltype(&::simreader_unplug_at) unplug_at;
    decltype(&::simreader_pause_at) pause_at;
    decltype(&::simreader_fail_open) fail_open;
    decltype(&::simreader_fail_open_with) fail_open_with;
    decltype(&::simreader_fail_device_info) fail_device_info;
    decltype(&::simreader_set_identity_on_open) set_identity_on_open;
    decltype(&::simreader_get_counters) get_counters;
    decltype(&::simreader_device_count) device_count;
    decltype(&::simreader_device_opens) device_opens;
    decltype(&::simreader_command_count) command_count;
    decltype(&::simreader_get_command) get_command;

private:
    // The dlopen handle that symbol() searches; the constructor throws before any lookup when it
    // is null.
    void* handle_;
};
