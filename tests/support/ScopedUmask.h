#pragma once

// The process's umask set for as long as this lives, then put back as it was.

#include <sys/stat.h>

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask)
        : before_(umask(mask)) {}
    ~ScopedUmask() { umask(before_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t before_;
};
