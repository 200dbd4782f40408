#include "cli/StopSignals.h"

#include "cli/ExitCode.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace cli {

namespace {

// The handler may touch nothing but these: lock-free atomics, and texts filled before a hold
// begins and left alone while it lasts. On Windows it runs in a thread of its own.
std::atomic<int> deferrals{0};
// The holds alive (HeldStop): one for each reader being written.
std::atomic<int> holds{0};
// The stop noted while deferred or held: the signal's number (on Windows the event's, plus one).
std::atomic<int> asked{0};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

struct FixedText {
    // Room for a not-restored line with long paths: it names the backup twice. Untouched
    // slots cost no memory.
    std::array<char, 16384> bytes{};
    std::size_t size = 0;

    void set(std::string_view text) {
        size = std::min(text.size(), bytes.size());
        std::memcpy(bytes.data(), text.data(), size);
    }
};

// Each live hold's texts, in a slot of its own, said all together should a second SIGINT end
// the program. A slot is taken, then filled, then marked ready, and only then read.
struct HoldSlot {
    std::atomic<bool> taken{false};
    std::atomic<bool> ready{false};
    FixedText message;
    FixedText output;
};
constexpr std::size_t HoldSlots = 128;
std::array<HoldSlot, HoldSlots> holdSlots;

// Takes a free slot and fills it; none when every slot is taken (the stop is held all the same).
std::optional<std::size_t> takeSlot(std::string_view message, std::string_view output) {
    for (std::size_t i = 0; i < HoldSlots; ++i) {
        bool free = false;
        if (holdSlots[i].taken.compare_exchange_strong(free, true)) {
            holdSlots[i].message.set(message);
            holdSlots[i].output.set(output);
            holdSlots[i].ready = true;
            return i;
        }
    }
    return std::nullopt;
}

void freeSlot(std::size_t slot) {
    holdSlots[slot].ready = false;
    holdSlots[slot].taken = false;
}

// Every live hold's text of one kind, in the order of their slots, or the first most of them.
template <typename Say>
void sayEach(FixedText HoldSlot::*text, Say say,
             std::size_t most = std::numeric_limits<std::size_t>::max()) {
    for (const HoldSlot& slot : holdSlots) {
        if (most > 0 && slot.ready) {
            say((slot.*text).bytes.data(), (slot.*text).size);
            --most;
        }
    }
}

// What an abort says: every reader's line on stderr, and on stdout one hold's output, which is
// a whole document (--json's), so that stdout stays one document however many readers were
// being written.
template <typename SayOn> void sayAbort(SayOn sayOn) {
    sayEach(&HoldSlot::message, sayOn(false));
    sayEach(&HoldSlot::output, sayOn(true), 1);
}

// Notes a stop unless one is noted already; whether it was the first.
bool note(int code) {
    int none = 0;
    return asked.compare_exchange_strong(none, code);
}

#ifdef _WIN32

// What the handler writes itself ends its lines as the C runtime would.
constexpr const char* LineEnd = "\r\n";

// Windows' events by their number plus one, so that Ctrl+C (0) is not "none".
int stopCode(DWORD event) {
    return static_cast<int>(event) + 1;
}

const char* stopName(int code) {
    switch (code - 1) {
    case CTRL_C_EVENT:
        return "Ctrl+C";
    case CTRL_BREAK_EVENT:
        return "Ctrl+Break";
    default:
        return "the console's close";
    }
}

void say(HANDLE stream, const char* text, std::size_t size) {
    DWORD written = 0;
    WriteFile(stream, text, static_cast<DWORD>(size), &written, nullptr);
}

void say(const char* text) {
    say(GetStdHandle(STD_ERROR_HANDLE), text, std::strlen(text));
}

[[noreturn]] void abortNow() {
    sayAbort([](bool output) {
        return [output](const char* text, std::size_t size) {
            say(GetStdHandle(output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), text, size);
        };
    });
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(ExitCode::NotRestored));
    ExitProcess(static_cast<UINT>(ExitCode::NotRestored));
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    if (holds > 0) {
        if (note(stopCode(event))) {
            say(event == CTRL_CLOSE_EVENT
                    ? "veltranectl: the console is closing: finishing the write first, as far as "
                      "Windows waits\r\n"
                : event == CTRL_C_EVENT
                    ? "veltranectl: Ctrl+C: stopping once the reader is verified or restored; a "
                      "second Ctrl+C stops at once and leaves it unknown\r\n"
                    : "veltranectl: Ctrl+Break: stopping once the reader is verified or "
                      "restored\r\n");
        } else if (event == CTRL_C_EVENT) {
            abortNow();
        }
        if (event != CTRL_CLOSE_EVENT) {
            return TRUE;
        }
        // Windows ends the process once this returns, or after a few seconds whatever it does:
        // until then the write goes on, and the program says how it ended and exits itself.
        while (holds > 0) {
            Sleep(10);
        }
        Sleep(INFINITE);
    }
    if (deferrals > 0) {
        note(stopCode(event));
        while (deferrals > 0) {
            Sleep(10);
        }
    }
    return FALSE; // the default: the process ends
}

#else

constexpr const char* LineEnd = "\n";

const char* stopName(int code) {
    switch (code) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "SIGHUP";
    }
}

void say(int descriptor, const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, text, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

void say(const char* text) {
    say(STDERR_FILENO, text, std::strlen(text));
}

[[noreturn]] void abortNow() {
    sayAbort([](bool output) {
        return [output](const char* text, std::size_t size) {
            say(output ? STDOUT_FILENO : STDERR_FILENO, text, size);
        };
    });
    _exit(static_cast<int>(ExitCode::NotRestored));
}

// Ends the process by the signal, as it would have ended without a handler.
void stopNow(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
    // Inside the handler the signal is blocked: it comes once let through.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void onStop(int signal) {
    const int savedErrno = errno;
    if (holds > 0) {
        if (note(signal)) {
            say(signal == SIGINT ? "veltranectl: SIGINT: stopping once the reader is verified or "
                                   "restored; a second SIGINT stops at once and leaves it "
                                   "unknown\n"
                : signal == SIGTERM
                    ? "veltranectl: SIGTERM: stopping once the reader is verified or restored\n"
                    : "veltranectl: SIGHUP: stopping once the reader is verified or restored\n");
        } else if (signal == SIGINT) {
            abortNow();
        }
    } else if (deferrals > 0) {
        note(signal);
    } else {
        stopNow(signal);
    }
    errno = savedErrno;
}

constexpr std::array<int, 3> StopSignals = {SIGINT, SIGTERM, SIGHUP};

#endif

} // namespace

void installStopHandlers() {
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = onStop;
    // The handler never interrupts itself.
    sigemptyset(&action.sa_mask);
    for (const int signal : StopSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    action.sa_flags = SA_RESTART;
    for (const int signal : StopSignals) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        // A signal ignored from the start stays so: nohup, or a job a shell put in the background.
        if (previous.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
#endif
}

DeferredStop::DeferredStop() {
    ++deferrals;
}

DeferredStop::~DeferredStop() {
    const bool last = --deferrals == 0;
#ifdef _WIN32
    // The handler's thread waits for this, and then ends the process itself.
    static_cast<void>(last);
#else
    if (last && holds == 0) {
        if (const int signal = asked.exchange(0)) {
            stopNow(signal);
        }
    }
#endif
}

HeldStop::HeldStop(std::string_view message, std::string_view output)
    : slot_(takeSlot("veltranectl: " + std::string(message) + LineEnd, output)) {
    ++holds;
}

HeldStop::~HeldStop() {
    release();
}

std::optional<std::string> HeldStop::release() {
    if (holding_) {
        holding_ = false;
        if (slot_) {
            freeSlot(*slot_);
        }
        // The stop stays noted for the other holds until the last one ends.
        const bool last = --holds == 0;
        if (const int code = last ? asked.exchange(0) : asked.load()) {
            asked_ = code;
        }
    }
    if (!asked_) {
        return std::nullopt;
    }
    return std::string(stopName(*asked_));
}

bool stopNoted() {
    return asked != 0;
}

} // namespace cli
