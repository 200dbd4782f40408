#include "cli/Session.h"

#include "cli/Failure.h"

namespace cli {

void Session::loadHidLibrary() {
    if (hidLibrary_) {
        return;
    }
    hidLibrary_.emplace(hidLibraryFile_.c_str());
    if (!hidLibrary_->loaded()) {
        hidLibrary_.reset();
        throw Failure(ExitCode::NoReader,
                      "cannot load " + hidLibraryFile_ +
                          ", through which readers are reached; install the package "
                          "libhidapi-hidraw0");
    }
}

} // namespace cli
