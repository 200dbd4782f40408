#pragma once

// Another process that holds (or waits for) a reader's lock: the lock_holder helper, whose path
// the test target gets as LOCK_HOLDER (on Windows its file name, found beside the test
// program). It runs in the test's environment, with any variables given set or left out as
// ChildProcess takes them, and, on POSIX, as another user if one is given.

#include "tests/support/ChildProcess.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

class LockHolder {
public:
    // What else the helper's process differs in from the test's.
    struct As {
        std::vector<std::string> variables; // "NAME=value" set, "NAME" left out
        std::optional<unsigned> user;       // POSIX: the user id it runs as (the test is root)
    };

    // Starts the helper for the reader at readerPath, waiting up to waitMs for the lock.
    explicit LockHolder(const std::string& readerPath, int waitMs = 0, const As& as = {}) {
        start(readerPath, std::to_string(waitMs), as);
        if (output_ == nullptr) {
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
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        return text;
    }

#ifdef _WIN32
    // Ends its input, so that a holding helper lets go, and waits until it has ended.
    void letGo() {
        if (input_ != nullptr) {
            CloseHandle(input_);
            input_ = nullptr;
        }
        if (process_ != nullptr) {
            WaitForSingleObject(process_, INFINITE);
            CloseHandle(process_);
            process_ = nullptr;
        }
    }

    // Ends it at once, as a crash would: it lets go of nothing itself.
    void kill() {
        if (process_ != nullptr) {
            TerminateProcess(process_, 9);
        }
        letGo();
    }

private:
    void start(const std::string& readerPath, const std::string& wait, const As& as) {
        if (as.user) {
            throw std::logic_error("no other user on Windows");
        }
        // The helper lies beside this program.
        char self[MAX_PATH];
        const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string program(self, length);
        program = program.substr(0, program.find_last_of('\\') + 1) + LOCK_HOLDER;

        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childInput = nullptr;
        HANDLE childOutput = nullptr;
        HANDLE fromChild = nullptr;
        if (!CreatePipe(&childInput, &input_, &inherited, 0) ||
            !CreatePipe(&fromChild, &childOutput, &inherited, 0)) {
            throw std::runtime_error("CreatePipe");
        }
        // The test's own ends stay here.
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(fromChild, HANDLE_FLAG_INHERIT, 0);

        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::string commandLine = "\"" + program + "\" \"" + readerPath + "\" " + wait;
        std::string environment = environmentBlock(as.variables);
        PROCESS_INFORMATION started{};
        const BOOL ok = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                       0, environment.data(), nullptr, &startup, &started);
        CloseHandle(childInput);
        CloseHandle(childOutput);
        if (!ok) {
            CloseHandle(fromChild);
            CloseHandle(std::exchange(input_, nullptr));
            return;
        }
        CloseHandle(started.hThread);
        process_ = started.hProcess;
        output_ = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(fromChild), _O_RDONLY), "r");
    }

    HANDLE process_ = nullptr;
    HANDLE input_ = nullptr;
#else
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

    // Ends it at once, as a crash would: it lets go of nothing itself.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
        }
        letGo();
    }

private:
    void start(const std::string& readerPath, const std::string& wait, const As& as) {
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
        std::vector<std::string> args{LOCK_HOLDER};
        if (as.user) {
            args.insert(args.end(), {"--user", std::to_string(*as.user)});
        }
        args.insert(args.end(), {readerPath, wait});
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> environment = environmentWith(as.variables);
        std::vector<char*> envp;
        for (std::string& variable : environment) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        const int spawned =
            posix_spawn(&pid_, LOCK_HOLDER, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        input_ = toChild[1];
        output_ = spawned == 0 ? fdopen(fromChild[0], "r") : nullptr;
        if (output_ == nullptr) {
            close(fromChild[0]);
        }
    }

    pid_t pid_ = 0;
    int input_ = -1;
#endif

    FILE* output_ = nullptr;
};
