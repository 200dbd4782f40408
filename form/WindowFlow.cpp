#include "form/WindowFlow.h"

#include "form/Texts.h"

#include "config/ConfigParameter.h"
#include "config/Settings.h"
#include "reader/HidLibrary.h"
#include "reader/ReaderBlockCommands.h"
#include "reader/ReaderConnection.h"

namespace form {

WindowFlow::WindowFlow(WindowView& view, const WindowSeams& seams)
    : view_(view)
    , hidLibraryFile_(seams.hidLibraryFile)
    , pacer_(seams.clock) {}

void WindowFlow::resetToDefaults() {
    config::ConfigBuffer = config::DefaultConfig;
    decode();
    for (const std::string_view line : text::ResetLines) {
        view_.appendLogLine(line);
    }
}

void WindowFlow::bindHidLibrary() {
    reader::HidLibrary = reader::LoadHidLibrary(hidLibraryFile_.c_str());
    if (!reader::HidLibrary) {
        view_.showInformation(text::InformationTitle, text::MissingHidLibrary);
    }
}

void WindowFlow::releaseHidLibrary() {
    reader::ReleaseHidLibrary();
}

void WindowFlow::encode() {
    config::encodeSettings(view_.readSettings(), config::ConfigBuffer);
}

void WindowFlow::decode() {
    view_.showSettings(config::decodeSettings(config::ConfigBuffer));
}

// Each transfer holds the reader in a session: it is locked before any command reaches it, and
// a reconnect keeps to it. A reader that another program holds makes the transfer fail like any
// other failure. The session ends after the transfer's end has been logged.
void WindowFlow::download() {
    encode();
    const reader::ReaderSession session;
    reader::ReaderBlockCommands commands;
    // finished() has shown the outcome; nothing else depends on it.
    static_cast<void>(transfer::downloadImage(config::ConfigBuffer, commands, pacer_, *this));
}

void WindowFlow::load() {
    const reader::ReaderSession session;
    reader::ReaderBlockCommands commands;
    static_cast<void>(transfer::loadImage(config::ConfigBuffer, commands, pacer_, *this));
}

void WindowFlow::clear() {
    view_.clearLog();
    view_.focusLog();
}

// The gaps count from here, before the bar is painted, so that painting falls inside the first.
void WindowFlow::started(transfer::TransferKind kind) {
    pacer_.restart();
    view_.showProgress();
    view_.appendLogLine(kind == transfer::TransferKind::Download ? text::DownloadHeader
                                                                 : text::LoadHeader);
}

void WindowFlow::stepDone(std::size_t) {
    view_.stepProgress();
}

// The log tells only whether the whole transfer went through, never which command failed or
// why. A failure is reported after a pause, with the bar still showing where it stopped.
void WindowFlow::finished(transfer::TransferKind kind, const transfer::TransferOutcome& outcome) {
    if (outcome.succeeded()) {
        view_.appendLogLine(text::TransferOk);
        if (kind == transfer::TransferKind::Load) {
            decode();
        }
    } else {
        pacer_.pauseAfterFailure();
        view_.appendLogLine(text::TransferError);
    }
    view_.appendLogLine(text::GroupEnd);
    view_.hideProgress();
}

} // namespace form
