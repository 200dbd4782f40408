#pragma once

// A program that a test runs as a process of its own: its arguments, variables set for it on
// top of the test's own environment, its stdout in a file, and its stderr read as it comes, line
// by line, so that a test can act on what the program says while it runs.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The environment a program starts with: the given "NAME=value" variables, then every variable
// of the current environment that they do not set.
inline std::vector<std::string> withVariables(const std::vector<std::string>& variables,
                                              const std::vector<std::string>& current) {
    std::vector<std::string> environment = variables;
    for (const std::string& variable : current) {
        const std::string name = variable.substr(0, variable.find('=') + 1);
        bool overridden = false;
        for (const std::string& given : variables) {
            overridden = overridden || given.rfind(name, 0) == 0;
        }
        if (!overridden) {
            environment.push_back(variable);
        }
    }
    return environment;
}

// What is left to read of a stream, up to its end.
inline std::string restOf(FILE* stream) {
    std::string text;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
        text += static_cast<char>(c);
    }
    return text;
}

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cctype>

class ChildProcess {
public:
    // args[0] is the program's path; each of variables is "NAME=value".
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& variables,
                 const std::string& stdoutFile) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherited, OPEN_EXISTING, 0, nullptr);
        HANDLE output = CreateFileA(stdoutFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                    CREATE_ALWAYS, 0, nullptr);
        HANDLE fromChild = nullptr;
        HANDLE childErrors = nullptr;
        if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
            !CreatePipe(&fromChild, &childErrors, &inherited, 0)) {
            throw std::runtime_error("cannot make the handles for " + args[0]);
        }
        // The test's own end stays here.
        SetHandleInformation(fromChild, HANDLE_FLAG_INHERIT, 0);

        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = childErrors;
        std::string commandLine;
        for (const std::string& arg : args) {
            commandLine += (commandLine.empty() ? "" : " ") + quoted(arg);
        }
        std::string block = environmentBlock(variables);
        PROCESS_INFORMATION started{};
        const BOOL ok = CreateProcessA(args[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                       0, block.data(), nullptr, &startup, &started);
        CloseHandle(input);
        CloseHandle(output);
        CloseHandle(childErrors);
        if (!ok) {
            CloseHandle(fromChild);
            throw std::runtime_error("cannot start " + args[0]);
        }
        CloseHandle(started.hThread);
        process_ = started.hProcess;
        // Read as text, so that its line ends read as on Linux.
        errors_ = _fdopen(
            _open_osfhandle(reinterpret_cast<intptr_t>(fromChild), _O_RDONLY | _O_TEXT), "r");
    }

    // A program still running when the test ends is stopped.
    ~ChildProcess() {
        if (!status_) {
            TerminateProcess(process_, 1);
            wait();
        }
        CloseHandle(process_);
        std::fclose(errors_);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Everything it writes to stderr from now until it ends.
    std::string restOfErrors() { return restOf(errors_); }

    // Waits until it ends: its exit status.
    int wait() {
        if (!status_) {
            WaitForSingleObject(process_, INFINITE);
            DWORD code = 0;
            GetExitCodeProcess(process_, &code);
            status_ = static_cast<int>(code);
        }
        return *status_;
    }

private:
    // An argument as the C runtime of the started program splits it back out of the line.
    static std::string quoted(const std::string& arg) {
        if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
            return arg;
        }
        std::string text = "\"";
        std::size_t backslashes = 0;
        for (const char c : arg) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes are literal except before a quote.
            text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
            backslashes = 0;
            text += c;
        }
        text.append(2 * backslashes, '\\');
        return text + "\"";
    }

    // The variables as CreateProcessA takes them: sorted by name, whatever its case, each ended
    // by a NUL, the block by one more.
    static std::string environmentBlock(const std::vector<std::string>& variables) {
        std::vector<std::string> current;
        if (char* strings = GetEnvironmentStringsA()) {
            for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
                current.emplace_back(entry);
            }
            FreeEnvironmentStringsA(strings);
        }
        std::vector<std::string> environment = withVariables(variables, current);
        std::ranges::sort(environment, [](const std::string& a, const std::string& b) {
            return std::lexicographical_compare(
                a.begin(), a.end(), b.begin(), b.end(),
                [](unsigned char x, unsigned char y) { return std::toupper(x) < std::toupper(y); });
        });
        std::string block;
        for (const std::string& variable : environment) {
            block += variable;
            block += '\0';
        }
        return block + '\0';
    }

    HANDLE process_ = nullptr;
    FILE* errors_ = nullptr;
    std::optional<int> status_;
};

#else

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class ChildProcess {
public:
    // args[0] is the program's path; each of variables is "NAME=value".
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& variables,
                 const std::string& stdoutFile) {
        std::vector<std::string> current;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            current.emplace_back(*entry);
        }
        const std::vector<std::string> environment = withVariables(variables, current);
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
    std::string restOfErrors() { return restOf(errors_); }

    // Waits until it ends: its exit status, or -1 when a signal ended it.
    int wait() {
        if (!status_) {
            int raw = 0;
            while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
            }
            ended(raw);
        }
        return *status_;
    }

    // Once it has ended, the signal that ended it; 0 when it exited.
    int endingSignal() const { return endingSignal_; }

    // Sends it a signal.
    void signal(int number) const { kill(pid_, number); }

    bool running() {
        if (status_) {
            return false;
        }
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) {
            ended(raw);
            return false;
        }
        return true;
    }

private:
    void ended(int raw) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        endingSignal_ = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    }

    pid_t pid_ = 0;
    FILE* errors_ = nullptr;
    std::optional<int> status_;
    int endingSignal_ = 0;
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

#endif
