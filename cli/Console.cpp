#include "cli/Console.h"

#include "cli/Failure.h"

#include <cstdio>
#include <iostream>
#include <mutex>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

#ifndef _WIN32
// Whether descriptor was closed, and is now open on /dev/null.
bool reopenIfClosed(int descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
        return false;
    }
    // The lowest free descriptor is the one closed, as those below it are open already.
    const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != descriptor) {
        dup2(opened, descriptor);
        close(opened);
    }
    return true;
}
#endif

} // namespace

void Console::message(std::string_view text) const {
    // Readers written at once speak from threads of their own: each message stays whole.
    static std::mutex speaking;
    const std::lock_guard guard(speaking);
    while (true) {
        const std::size_t end = text.find('\n');
        err << "veltranectl: " << text.substr(0, end) << '\n';
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    err.flush();
}

void finishOutput(const Console& console) {
    if (!console.out.flush()) {
        throw Failure(ExitCode::BadUsage, "cannot write to stdout");
    }
}

Console processConsole() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#else
    reopenIfClosed(STDIN_FILENO);
    if (reopenIfClosed(STDOUT_FILENO)) {
        std::cout.setstate(std::ios::badbit);
    }
    reopenIfClosed(STDERR_FILENO);
#endif
    return Console{std::cout, std::cerr, isTerminal(stdout), isTerminal(stderr)};
}

} // namespace cli
