#pragma once

// A program that a test runs as a process of its own: its arguments, variables set for it on
// top of the test's own environment, its stdout in a file, and its stderr read as it comes, line
// by line, so that a test can act on what the program says while it runs.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class ChildProcess {
public:
    // args[0] is the program's path; each of variables is "NAME=value".
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& variables,
                 const std::string& stdoutFile) {
        std::vector<std::string> environment = variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string variable = *entry;
            const std::string name = variable.substr(0, variable.find('=') + 1);
            bool overridden = false;
            for (const std::string& given : variables) {
                overridden = overridden || given.rfind(name, 0) == 0;
            }
            if (!overridden) {
                environment.push_back(variable);
            }
        }
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& variable : environment) {
            envp.push_back(const_cast<char*>(variable.c_str()));
        }
        envp.push_back(nullptr);

        int fromChild[2];
        // Kept from every other program the test starts.
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        const int spawned =
            posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(fromChild[1]);
        errors_ = fdopen(fromChild[0], "r");
        if (spawned != 0 || errors_ == nullptr) {
            throw std::runtime_error("cannot start " + args[0]);
        }
    }

    // A program still running when the test ends is stopped.
    ~ChildProcess() {
        if (!status_) {
            kill(pid_, SIGKILL);
            wait();
        }
        std::fclose(errors_);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line the program writes to stderr, without its line end, waiting for it; empty
    // once stderr is closed.
    std::string nextErrorLine() {
        std::string line;
        for (int c = std::fgetc(errors_); c != EOF && c != '\n'; c = std::fgetc(errors_)) {
            line += static_cast<char>(c);
        }
        return line;
    }

    // Everything it writes to stderr from now until it ends.
    std::string restOfErrors() {
        std::string text;
        for (int c = std::fgetc(errors_); c != EOF; c = std::fgetc(errors_)) {
            text += static_cast<char>(c);
        }
        return text;
    }

    // Waits until it ends: its exit status, or -1 when a signal ended it.
    int wait() {
        if (!status_) {
            int raw = 0;
            while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
            }
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
        return *status_;
    }

    bool running() {
        if (status_) {
            return false;
        }
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) {
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            return false;
        }
        return true;
    }

private:
    pid_t pid_ = 0;
    FILE* errors_ = nullptr;
    std::optional<int> status_;
};

// The write end of a FIFO that the simulated reader holds a program at (a "pause" fault): opened
// once the program has reached the pause, which it leaves when the end is closed. Empty when
// the program ended without reaching it.
class PauseRelease {
public:
    PauseRelease(const std::string& fifo, ChildProcess& program) {
        // A writer's open without waiting succeeds only once a reader has the FIFO open.
        while ((fd_ = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            if (errno != ENXIO) {
                throw std::runtime_error("cannot open " + fifo + ": " + std::strerror(errno));
            }
            if (!program.running()) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~PauseRelease() { release(); }
    PauseRelease(const PauseRelease&) = delete;
    PauseRelease& operator=(const PauseRelease&) = delete;

    bool reached() const { return fd_ >= 0; }

    // Lets the program go on.
    void release() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
};
