// The reader lock on Windows: LockFileEx on a file in a folder of the user's own, under the
// local application data (or the user's temporary folder). Both lie in the user's profile,
// whose permissions keep other users out, so the folder is checked for being a real folder
// only: Windows gives folders access lists, not the modes and owner the POSIX side checks.

#include "reader/LockFile.h"

#include "reader/WideText.h"
#include "reader/windows/Win32.h"

#include <string_view>
#include <utility>
#include <vector>

namespace reader {

namespace {

std::error_code lastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

// Closes a handle on every way out of a function.
class Handle {
public:
    explicit Handle(HANDLE handle)
        : handle_(handle) {}
    ~Handle() {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

private:
    HANDLE handle_;
};

// A link or junction is not followed: it could lead anywhere.
std::error_code checkFolder(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return LockFolderProblem::IsSymlink;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return LockFolderProblem::NotAFolder;
    }
    return {};
}

std::string environmentFolder(const wchar_t* name) {
    std::vector<wchar_t> value(MAX_PATH);
    DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length >= value.size()) {
        value.resize(length);
        length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    }
    return length < value.size() ? toUtf8(std::wstring_view(value.data(), length)) : std::string();
}

// A drive's or a share's absolute path; a relative one would depend on the current folder.
bool isAbsolute(const std::string& path) {
    const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    return drive || path.starts_with("\\\\");
}

std::string temporaryFolder() {
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    std::string folder =
        length > 0 && length <= MAX_PATH ? toUtf8(std::wstring_view(path, length)) : std::string();
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    return folder;
}

} // namespace

LockFile LockFile::open(const std::string& folder, const std::string& name, std::error_code& error,
                        std::string& where) {
    LockFile file;
    // The folder stays open, and may be neither renamed nor deleted, until the file is open in
    // it, so that it cannot be swapped between the check and the open.
    where = folder;
    const Handle directory(CreateFileW(
        wide(folder).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!directory.valid()) {
        error = lastError();
        return file;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(directory.get(), &information)) {
        error = lastError();
        return file;
    }
    if ((error = checkFolder(information.dwFileAttributes))) {
        return file;
    }

    where = folder + "\\" + name;
    // Not inherited by a child process, which would hold the lock on after this one let go.
    Handle opened(CreateFileW(wide(where).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr));
    if (!opened.valid()) {
        error = lastError();
        return file;
    }
    if (!GetFileInformationByHandle(opened.get(), &information)) {
        error = lastError();
        return file;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = std::error_code(ERROR_CANT_RESOLVE_FILENAME, std::system_category());
        return file;
    }
    file.handle_ = reinterpret_cast<std::intptr_t>(opened.release());
    error.clear();
    where.clear();
    return file;
}

LockFile::Take LockFile::tryLock(std::error_code& error) {
    OVERLAPPED whole{}; // the lock covers the file's first byte, from offset 0
    if (LockFileEx(reinterpret_cast<HANDLE>(handle_),
                   LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        error.clear();
        return Take::Taken;
    }
    const DWORD cause = GetLastError();
    if (cause == ERROR_LOCK_VIOLATION) {
        return Take::Busy;
    }
    error = std::error_code(static_cast<int>(cause), std::system_category());
    return Take::Failed;
}

void LockFile::close() {
    if (handle_ == -1) {
        return;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(std::exchange(handle_, -1));
    // Let go at once: a lock left to the close may linger until the system gets to it.
    OVERLAPPED whole{};
    UnlockFileEx(handle, 0, 1, 0, &whole);
    CloseHandle(handle);
}

std::error_code prepareLockFolder(const std::string& folder) {
    // The folder above it (…\veltrane) first; whatever fails there shows in the folder's own
    // creation below.
    const std::string::size_type parentEnd = folder.find_last_of("\\/");
    if (parentEnd != std::string::npos && parentEnd > 0) {
        CreateDirectoryW(wide(folder.substr(0, parentEnd)).c_str(), nullptr);
    }
    if (!CreateDirectoryW(wide(folder).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        return lastError();
    }
    // The attributes of a link itself, not of where it leads.
    const DWORD attributes = GetFileAttributesW(wide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return lastError();
    }
    return checkFolder(attributes);
}

std::string lockFolder(std::error_code& error, std::string& where) {
    const std::string localData = environmentFolder(L"LOCALAPPDATA");
    const std::string folder = isAbsolute(localData) ? localData + "\\veltrane\\locks"
                                                     : temporaryFolder() + "\\veltrane-locks";
    error = prepareLockFolder(folder);
    where = error ? folder : std::string();
    return folder;
}

} // namespace reader
