/*
 * Thin POSIX calls for creating, hard-linking, deleting and probing files; creating and linking
 * answer 0 or an errno value, which noHardLinks() can then sort.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os_files.h"

namespace vx::storage::os {

int createNew(const std::string& path) {
    // O_EXCL makes an existing name fail with EEXIST, so of several processes creating one name a
    // single one gets 0.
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

bool mayWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

long processId() { return long(::getpid()); }

}  // namespace vx::storage::os
