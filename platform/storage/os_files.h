#pragma once
// The few file-system calls the driver needs that the standard library lacks, so that
// the rest of the driver builds anywhere: one implementation per system
// (os_files_posix.cpp, os_files_windows.cpp). Each answers 0 or an errno value (EEXIST,
// EACCES, ENOENT, ...) read right after the call that failed.

#include <string>

namespace vx::storage::os {

// Creates an empty file of that name, failing with EEXIST when one is there already.
int createNew(const std::string& path);
// A second name for an existing file; never replaces one (EEXIST).
int linkNew(const std::string& existing, const std::string& newName);
// Whether linkNew failed because the file system has no hard links (many network shares).
bool noHardLinks(int error);
void removeFile(const std::string& path);
// Flushes a file this process wrote (and holds no SQLite lock on) to the disk.
int syncFile(const std::string& path);
// Whether this user may write the file.
bool mayWrite(const std::string& path);
long processId();

// Opens `path` (making it), locks it for as long as the handle stays open and writes
// `content` into it through that handle; the system frees the lock when the process ends,
// however it ends. -1 with `error` when another process holds it or the file cannot be
// opened. Close it with releaseLock().
long holdLock(const std::string& path, const std::string& content, int& error);
void releaseLock(long handle);
// Whether another process holds the lock of `path` (false when none does or there is no
// such file). Never ask it of a file this process holds: on POSIX systems closing any
// handle of a file frees this process's locks on it.
bool lockHeldElsewhere(const std::string& path);

}  // namespace vx::storage::os
