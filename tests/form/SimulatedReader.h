#pragma once

// A bus with at most one reader, as the window's flow reaches it through the HID library it
// loads: the simulated hidapi library on Linux, the simulated bus behind the Windows link's
// tables on Windows. Each test makes a bus of its own; exchanges count from 0 over its life.

#include "config/ConfigParameter.h"
#include "reader/HidLibrary.h"
#include "reader/ReaderProtocol.h"

#include <string>

#ifdef _WIN32
#include "tests/reader/windows/SimulatedWindowsBus.h"
#else
#include "simreader/SimReaderClient.h"
#endif

#ifdef _WIN32

class SimulatedReader {
public:
    // The library file the window loads to reach the bus.
    std::string hidLibraryFile() const { return reader::HidLibraryFile; }
    // The HID library cannot be loaded at all.
    void removeLibrary() { bus_.hidDllPresent = false; }

    void plug(const config::ConfigParameter& image) {
        winsim::Device device = winsim::reader("rdr");
        device.image = image;
        reader_ = bus_.add(device);
    }
    // The reply of that exchange cannot be read.
    void failReplyRead(int exchange) { bus_.failedReplyReads.insert(exchange); }

    config::ConfigParameter image() { return bus_.device(reader_).image; }
    std::size_t commandsTaken() const { return bus_.commands().size(); }

private:
    winsim::SimulatedWindowsBus bus_;
    int reader_ = -1;
};

#else

class SimulatedReader {
public:
    SimulatedReader() { control().reset(); }

    std::string hidLibraryFile() const { return file_; }
    void removeLibrary() { file_ = "libveltrane-no-such-library.so.0"; }

    void plug(const config::ConfigParameter& image) {
        reader_ = control().add_device(reader::ReaderVendorId, 3);
        control().set_image(reader_, image.data());
    }
    void failReplyRead(int exchange) { control().fail_reply_read(reader_, exchange); }

    config::ConfigParameter image() const { return control().image(reader_); }
    std::size_t commandsTaken() const {
        return static_cast<std::size_t>(control().command_count());
    }

private:
    // Loaded by path for the whole run, so that the bus outlives every load and release.
    static SimReader& control() {
        static SimReader sim(SIMREADER_LIBRARY);
        return sim;
    }

    std::string file_ = SIMREADER_LIBRARY;
    int reader_ = -1;
};

#endif
