#pragma once

// Another process that holds (or waits for) a reader's lock: the lock_holder helper, whose path
// the test target gets as LOCK_HOLDER (on Windows its file name, found beside the test
// program). It inherits the environment, so it uses the lock folder that the test set up.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

class LockHolder {
public:
    // Starts the helper for the reader at readerPath, waiting up to waitMs for the lock.
    explicit LockHolder(const std::string& readerPath, int waitMs = 0) {
        start(readerPath, std::to_string(waitMs));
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

private:
    void start(const std::string& readerPath, const std::string& wait) {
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
        PROCESS_INFORMATION started{};
        const BOOL ok = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                       0, nullptr, nullptr, &startup, &started);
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

private:
    void start(const std::string& readerPath, const std::string& wait) {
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
        char* const argv[] = {const_cast<char*>(LOCK_HOLDER), const_cast<char*>(readerPath.c_str()),
                              const_cast<char*>(wait.c_str()), nullptr};
        const int spawned = posix_spawn(&pid_, LOCK_HOLDER, &actions, nullptr, argv, environ);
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
