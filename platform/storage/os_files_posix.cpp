/*
 * Creates, links, flushes and locks files through POSIX calls, answering the errno of a call that
 * failed. The lock functions share one kind of lock, an fcntl write lock over the whole file:
 * holdLock takes it and returns the descriptor as the handle, lockHeldElsewhere merely queries it,
 * and releaseLock drops it by closing the descriptor.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os_files.h"

namespace vx::storage::os {

int createNew(const std::string& path) {
    // O_EXCL makes the existence check and the creation one step, so of two processes racing for a
    // name just one gets 0.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

int linkNew(const std::string& existing, const std::string& newName) {
    return ::link(existing.c_str(), newName.c_str()) == 0 ? 0 : errno;
}

bool noHardLinks(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS ||
           error == EXDEV || error == EMLINK;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

int syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno;
    // Kept before close, which may overwrite errno.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

bool mayWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

long processId() { return long(::getpid()); }

namespace {
struct flock wholeFile(short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return l;  // start 0, length 0: the whole file
}
}  // namespace

long holdLock(const std::string& path, const std::string& content, int& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct flock l = wholeFile(F_WRLCK);
    // F_SETLK fails at once instead of waiting. The file is emptied after this succeeds, so a
    // process that loses leaves the holder's content alone.
    if (::fcntl(fd, F_SETLK, &l) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    // Through this handle: another one opened and closed here would free the lock.
    if (::ftruncate(fd, 0) != 0 ||
        ::write(fd, content.data(), content.size()) != ssize_t(content.size())) {
        error = errno;
        ::close(fd);
        return -1;
    }
    error = 0;
    return fd;
}

void releaseLock(long handle) {
    if (handle >= 0) ::close(int(handle));
}

bool lockHeldElsewhere(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock l = wholeFile(F_WRLCK);
    // F_GETLK takes nothing: it sets l_type to F_UNLCK when the lock could have been had, and
    // otherwise describes the lock in the way.
    const bool held = ::fcntl(fd, F_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

}  // namespace vx::storage::os
