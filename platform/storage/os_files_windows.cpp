/*
 * Does the same file work through Win32, turning UTF-8 paths into UTF-16 and GetLastError codes
 * into errno values. A lock here is an exclusive lock on a file's first byte, owned by the handle
 * that took it: holdLock keeps that handle open and returns it as a number, releaseLock closes it,
 * and lockHeldElsewhere tries for the same byte and closes its handle straight away.
 */
#include <windows.h>

#include <cerrno>

#include "os_files.h"

namespace vx::storage::os {

namespace {
std::wstring wide(const std::string& utf8) {
    // The first call measures, the second fills. The length is passed explicitly, so n counts no
    // terminator; an empty path gives 0 and an empty result.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), w.data(), n);
    return w;
}
// Callers test these values: ERROR_INVALID_FUNCTION from a failed link becomes ENOTSUP, for which
// noHardLinks answers true. Codes not listed become EIO.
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
    // CreateHardLinkW takes the new name first, the reverse of this function's order.
    return CreateHardLinkW(wide(newName).c_str(), wide(existing).c_str(), nullptr)
               ? 0
               : fromWindows(GetLastError());
}

bool noHardLinks(int error) { return error == ENOTSUP || error == EXDEV; }

void removeFile(const std::string& path) { DeleteFileW(wide(path).c_str()); }

int syncFile(const std::string& path) {
    // FlushFileBuffers needs a handle with write access, though nothing is written here.
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fromWindows(GetLastError());
    const int error = FlushFileBuffers(h) ? 0 : fromWindows(GetLastError());
    CloseHandle(h);
    return error;
}

bool mayWrite(const std::string& path) {
    DWORD a = GetFileAttributesW(wide(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_READONLY);
}

long processId() { return long(GetCurrentProcessId()); }

namespace {
HANDLE openShared(const std::string& path, DWORD disposition) {
    // Sharing everything lets a second process open a file that is held, so the conflict shows at
    // the byte lock. It matters to lockHeldElsewhere, which reads a failed open as "not held".
    return CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
bool lockFirstByte(HANDLE h) {
    // The zeroed OVERLAPPED gives offset 0. Windows allows locking past the end of a file, so a
    // new, empty one can be locked too.
    OVERLAPPED at{};
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}
}  // namespace

long holdLock(const std::string& path, const std::string& content, int& error) {
    HANDLE h = openShared(path, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) {
        error = fromWindows(GetLastError());
        return -1;
    }
    if (!lockFirstByte(h)) {
        // Set directly: the code Windows gives for a byte locked by another is not in fromWindows
        // and would come out as EIO.
        error = EACCES;
        CloseHandle(h);
        return -1;
    }
    DWORD written = 0;
    // A fresh handle stands at offset 0, so this cuts off whatever an earlier holder wrote. It
    // comes after the lock, so a holder's content is not touched.
    SetEndOfFile(h);
    WriteFile(h, content.data(), DWORD(content.size()), &written, nullptr);
    error = 0;
    return long(reinterpret_cast<intptr_t>(h));
}

void releaseLock(long handle) {
    if (handle != -1) CloseHandle(reinterpret_cast<HANDLE>(intptr_t(handle)));
}

bool lockHeldElsewhere(const std::string& path) {
    HANDLE h = openShared(path, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool held = !lockFirstByte(h);
    CloseHandle(h);  // the lock taken here, if any, goes with the handle
    return held;
}

}  // namespace vx::storage::os
