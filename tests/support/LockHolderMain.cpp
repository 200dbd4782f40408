// Holds a reader's lock from another process, for the tests of the lock:
//
//   lock_holder [--user UID] READER-PATH [WAIT-MS]
//
// Takes the lock of the reader at READER-PATH, waiting up to WAIT-MS (default 0: tries once).
// It prints "waiting" when it starts to wait, then "held", "busy", "unreachable <why>" or
// "failed <what>: <why>", each on a line of its own. Holding, it keeps the lock until its
// standard input ends. With --user (POSIX, started as root) it first becomes that user, with
// the group of the same number and no other groups, as sudo -u or a service would run it.

#include "reader/ReaderLock.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifndef _WIN32
#include <grp.h>
#include <unistd.h>
#endif

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--user") == 0) {
#ifdef _WIN32
        std::fputs("lock_holder: --user is for POSIX systems\n", stderr);
        return 2;
#else
        const auto id = static_cast<uid_t>(std::stoul(argv[2]));
        if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) {
            std::perror("lock_holder: cannot become that user");
            return 2;
        }
        first = 3;
#endif
    }
    if (argc - first < 1 || argc - first > 2) {
        std::fputs("usage: lock_holder [--user UID] READER-PATH [WAIT-MS]\n", stderr);
        return 2;
    }
    const std::chrono::milliseconds wait{argc - first == 2 ? std::stol(argv[first + 1]) : 0};
    const reader::ReaderLock lock = reader::ReaderLock::take(argv[first], wait, [] {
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
    case reader::LockStatus::Unreachable:
        std::printf("unreachable %s\n", lock.error().message().c_str());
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
