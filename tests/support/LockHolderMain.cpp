// Holds a reader's lock from another process, for the tests of the lock:
//
//   lock_holder READER-PATH [WAIT-MS]
//
// Takes the lock of the reader at READER-PATH in the lock folder that its environment gives,
// waiting up to WAIT-MS (default 0: tries once). It prints "waiting" when it starts to wait,
// then "held", "busy" or "failed <why>", each on a line of its own. Holding, it keeps the lock
// until its standard input ends.

#include "reader/ReaderLock.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: lock_holder READER-PATH [WAIT-MS]\n", stderr);
        return 2;
    }
    const std::chrono::milliseconds wait{argc == 3 ? std::stol(argv[2]) : 0};
    const reader::ReaderLock lock = reader::ReaderLock::take(argv[1], wait, [] {
        std::puts("waiting");
        std::fflush(stdout);
    });
    switch (lock.status()) {
    case reader::LockStatus::Held:
        std::puts("held");
        break;
    case reader::LockStatus::Busy:
        std::puts("busy");
        break;
    default:
        std::printf("failed %s: %s\n", lock.where().c_str(), lock.error().message().c_str());
        break;
    }
    std::fflush(stdout);
    if (lock.held()) {
        while (std::fgetc(stdin) != EOF) {
        }
    }
    return 0;
}
