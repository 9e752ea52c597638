/*
 * Does the file work through the Win32 wide-character API. Paths come in as UTF-8 and pass through
 * wide() before each call; failures of creating and linking go through fromWindows(), so callers
 * see errno values, with 0 for success.
 */
#include <windows.h>

#include <cerrno>

#include "os_files.h"

namespace vx::storage::os {

namespace {
std::wstring wide(const std::string& utf8) {
    // The first call only measures. The explicit byte length keeps a terminator out of n, and an
    // empty path gives n = 0 and an empty result.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), w.data(), n);
    return w;
}
int fromWindows(DWORD e) {
    switch (e) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_NOT_SUPPORTED:
        // Both become ENOTSUP, which noHardLinks() accepts; an unlisted code becomes EIO, which it
        // does not.
        case ERROR_INVALID_FUNCTION:
            return ENOTSUP;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}
}  // namespace

int createNew(const std::string& path) {
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fromWindows(GetLastError());
    CloseHandle(h);
    return 0;
}

int linkNew(const std::string& existing, const std::string& newName) {
    // CreateHardLinkW takes the new name first, the reverse of POSIX link().
    return CreateHardLinkW(wide(newName).c_str(), wide(existing).c_str(), nullptr)
               ? 0
               : fromWindows(GetLastError());
}

bool noHardLinks(int error) { return error == ENOTSUP || error == EXDEV; }

void removeFile(const std::string& path) { DeleteFileW(wide(path).c_str()); }

bool mayWrite(const std::string& path) {
    DWORD a = GetFileAttributesW(wide(path).c_str());
    // A path whose attributes cannot be read, such as a missing file, answers false.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_READONLY);
}

long processId() { return long(GetCurrentProcessId()); }

}  // namespace vx::storage::os
