#pragma once

#include "form/GapPacer.h"
#include "form/WindowSeams.h"
#include "form/WindowView.h"

#include "transfer/Transfer.h"

#include <string>

namespace form {

// What the window does, in the order it does it, for every front end: start-up, Download, Load
// from RD, Default and Clear, on config::ConfigBuffer and the reader, shown through a view.
//
// Start-up: the front end builds the window's controls, then calls resetToDefaults() (the
// window's constructor does), then bindHidLibrary() once the window is built (its create event),
// and only then shows the window. releaseHidLibrary() belongs to the window's close.
//
// Nothing here catches an exception: one that the view throws, even at the end of a transfer,
// reaches the front end's handler as it was thrown.
class WindowFlow : private transfer::TransferObserver {
public:
    WindowFlow(WindowView& view, const WindowSeams& seams = {});

    // The reset to defaults: DefaultConfig into ConfigBuffer, shown, and three lines in the log.
    void resetToDefaults();

    // Loads the HID library into reader::HidLibrary; when it cannot be loaded, the information
    // box says so, and the window works on without a reader.
    void bindHidLibrary();
    void releaseHidLibrary();

    // The settings shown into ConfigBuffer, and back.
    void encode();
    void decode();

    // Writes the settings shown into the reader: encode, the erase and the 32 blocks.
    void download();
    // Reads the reader's 32 blocks into ConfigBuffer and shows them once all were read.
    void load();

    // Empties the log and gives it the focus.
    void clear();

private:
    // A transfer's events, as the log and the progress bar show them.
    void started(transfer::TransferKind kind) override;
    void stepDone(std::size_t done) override;
    void finished(transfer::TransferKind kind, const transfer::TransferOutcome& outcome) override;

    WindowView& view_;
    const std::string hidLibraryFile_;
    // Blocks the window on purpose: a transfer runs to its end before any other input.
    GapPacer pacer_;
};

} // namespace form
