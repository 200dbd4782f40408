#pragma once

// Another process that holds (or waits for) a reader's lock: the lock_holder helper, whose path
// the test target gets as LOCK_HOLDER. It inherits the environment, so it uses the lock folder
// that the test set up.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

extern char** environ;

class LockHolder {
public:
    // Starts the helper for the reader at readerPath, waiting up to waitMs for the lock.
    explicit LockHolder(const std::string& readerPath, int waitMs = 0) {
        int toChild[2];
        int fromChild[2];
        // Kept from every other program the test starts, so that only this helper holds them.
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        const std::string wait = std::to_string(waitMs);
        char* const argv[] = {const_cast<char*>(LOCK_HOLDER), const_cast<char*>(readerPath.c_str()),
                              const_cast<char*>(wait.c_str()), nullptr};
        const int spawned = posix_spawn(&pid_, LOCK_HOLDER, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        input_ = toChild[1];
        output_ = fdopen(fromChild[0], "r");
        if (spawned != 0 || output_ == nullptr) {
            throw std::runtime_error("cannot start " LOCK_HOLDER);
        }
    }

    ~LockHolder() {
        letGo();
        std::fclose(output_);
    }

    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // The helper's next line ("waiting", "held", "busy", "failed ..."), waiting for it; empty
    // once the helper has ended.
    std::string nextLine() {
        char line[512];
        if (std::fgets(line, sizeof line, output_) == nullptr) {
            return {};
        }
        std::string text(line);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
    }

    // Ends its input, so that a holding helper lets go, and waits until it has ended.
    void letGo() {
        if (input_ >= 0) {
            close(input_);
            input_ = -1;
        }
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = 0;
        }
    }

private:
    pid_t pid_ = 0;
    int input_ = -1;
    FILE* output_ = nullptr;
};
