#include "reader/ReaderConnection.h"

namespace reader {

namespace {

std::optional<std::string> pinnedPath;

} // namespace

std::vector<ReaderCandidate> ListReaders() {
    return link::listCandidates();
}

bool OpenReader(const std::string& path) {
    CloseReader();
    // Only a path listed with a reader identity is opened, whatever the caller was given.
    for (const ReaderCandidate& candidate : ListReaders()) {
        if (candidate.path == path) {
            return link::open(path);
        }
    }
    return false;
}

void FindReader() {
    link::openFirst();
}

void CloseReader() {
    link::close();
}

bool ReaderIsOpen() {
    return link::isOpen();
}

void ConnectReader() {
    if (pinnedPath) {
        OpenReader(*pinnedPath);
    } else {
        FindReader();
    }
}

void PinReader(std::string path) {
    CloseReader();
    pinnedPath = std::move(path);
}

void UnpinReader() {
    CloseReader();
    pinnedPath.reset();
}

std::optional<std::string> PinnedReader() {
    return pinnedPath;
}

} // namespace reader
