#include "cli/Session.h"

#include "cli/Failure.h"

namespace cli {

namespace {

#ifdef _WIN32
// HID.DLL comes with Windows itself: without it the system's HID support is damaged.
constexpr const char* LibraryAdvice = "it is part of Windows, whose HID support seems damaged";
#else
constexpr const char* LibraryAdvice = "install the package libhidapi-hidraw0";
#endif

} // namespace

void Session::loadHidLibrary() {
    if (hidLibrary_) {
        return;
    }
    hidLibrary_.emplace(hidLibraryFile_.c_str());
    if (!hidLibrary_->loaded()) {
        hidLibrary_.reset();
        throw Failure(ExitCode::NoReader, "cannot load " + hidLibraryFile_ +
                                              ", through which readers are reached; " +
                                              LibraryAdvice);
    }
}

} // namespace cli
