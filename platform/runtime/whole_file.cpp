/*
 * Replaces a file as a whole: open() makes a locked, randomly named temporary beside the target,
 * data gathers in m_pending and goes out in pieces, and commit() flushes, syncs and renames it
 * over the target. write(), stream() and device() all end in the same buffer, so they can be mixed
 * and keep their order. The first failure is remembered and makes later writes and the commit
 * fail. Any end other than a successful commit goes through discard(), which removes the
 * temporary. removeLeftovers() clears temporaries whose writer ended without doing so.
 */
#include "whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <streambuf>

namespace vx::runtime {

namespace {

constexpr std::size_t kRandomDigits = 16;
// Written to the file in pieces of about this size.
constexpr std::size_t kPiece = 64 * 1024;
// A temporary younger than this may be one whose writer has made it and not yet locked it.
constexpr time_t kLeftoverAgeSeconds = 1;

// The temporary goes in the target's own folder because rename() cannot cross file systems.
// "a.ini" gives ".", "/a.ini" gives "/" and "data/a.ini" gives "data".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string randomName() {
    static const char digits[] = "0123456789abcdef";
    std::uint64_t bits = QRandomGenerator::system()->generate64();
    std::string name(WholeFile::kTemporaryPrefix);
    // Four bits for each of 16 digits use up the 64 random bits exactly. isTemporaryName() accepts
    // just this form, so the two must change together.
    for (std::size_t i = 0; i < kRandomDigits; ++i, bits >>= 4) name += digits[bits & 15];
    name += WholeFile::kTemporarySuffix;
    return name;
}

void syncFolder(const std::string& folder) {
    // Makes the rename itself durable; a folder that cannot be synced changes nothing.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// The stream's buffer hands every character straight to the file's own buffer.
class WholeFile::Buffer : public std::streambuf {
public:
    explicit Buffer(WholeFile& owner) : m_owner(owner) {}

protected:
    // No put area is ever set, so single characters arrive here one by one. An eof argument
    // carries no character and is answered as success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return m_owner.write(std::string_view(&ch, 1)) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        return m_owner.write(std::string_view(s, std::size_t(n))) ? n : 0;
    }

private:
    WholeFile& m_owner;
};

class WholeFile::Device : public QIODevice {
public:
    explicit Device(WholeFile& owner) : m_owner(owner) {
        // Unbuffered, so that Qt holds back no bytes that commit() would miss.
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        return m_owner.write(std::string_view(data, std::size_t(size))) ? size : -1;
    }

private:
    WholeFile& m_owner;
};

WholeFile::WholeFile(std::string path) : m_path(std::move(path)) {}

WholeFile::~WholeFile() { discard(); }

// Keeps the first error, since later ones tend to follow from it, and returns false so callers can
// return its result directly.
bool WholeFile::fail(const std::string& what, int error) {
    if (!m_failed) {
        m_error = what + ": " + std::strerror(error);
        m_errorNumber = error;
    }
    m_failed = true;
    return false;
}

bool WholeFile::open() {
    // Drops a write still in progress, so one object can be opened again.
    discard();
    m_error.clear();
    m_errorNumber = 0;
    m_failed = false;
    const std::string folder = folderOf(m_path);
    // Only a name already taken is worth another try; any other error ends the loop at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_temporary = folder + "/" + randomName();
        m_fd =
            ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd >= 0 || errno != EEXIST) break;
    }
    if (m_fd < 0) {
        // Saved first, because the calls that follow may change errno.
        const int error = errno;
        m_temporary.clear();
        return fail("cannot create a file in " + folder, error);
    }
    // Held until the file is renamed or removed: it tells a live write from a leftover.
    // A file system without locks still writes; its leftovers are then only as safe as
    // their age.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    m_buffer = std::make_unique<Buffer>(*this);
    m_stream = std::make_unique<std::ostream>(m_buffer.get());
    m_device = std::make_unique<Device>(*this);
    return true;
}

// Valid from a successful open() until commit() or discard(), which destroy the stream; device()
// follows the same rule.
std::ostream& WholeFile::stream() { return *m_stream; }

QIODevice& WholeFile::device() { return *m_device; }

bool WholeFile::write(std::string_view data) {
    if (m_fd < 0 || m_failed) return false;
    m_pending.append(data);
    // True may mean merely that the data is held in memory. A disk error can therefore show up at
    // a later write or at commit(), whose answer is the one that counts.
    return m_pending.size() < kPiece || flushBuffer();
}

bool WholeFile::flushBuffer() {
    std::size_t at = 0;
    while (at < m_pending.size()) {
        // The system may take fewer bytes than offered, so the loop goes on from where it stopped.
        const ssize_t n = ::write(m_fd, m_pending.data() + at, m_pending.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_pending.clear();
            return fail("cannot write " + m_path, n < 0 ? errno : ENOSPC);
        }
        at += std::size_t(n);
    }
    m_pending.clear();
    return true;
}

bool WholeFile::commit() {
    if (m_fd < 0) {
        // Keeps the message of a failed open(), if there was one.
        if (m_error.empty()) m_error = "no file is open";
        return false;
    }
    bool ok = !m_failed && flushBuffer();
    // Must come before the rename: otherwise a crash could leave the new name on a file whose
    // contents never reached the disk.
    if (ok && ::fsync(m_fd) != 0) ok = fail("cannot write " + m_path, errno);
    if (ok) {
        // An existing regular file passes its permission bits on to its replacement; the mask
        // strips the file type, so 0100640 becomes 0640.
        struct stat old {};
        if (::stat(m_path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(m_fd, old.st_mode & 07777);
        if (::rename(m_temporary.c_str(), m_path.c_str()) != 0)
            ok = fail("cannot replace " + m_path, errno);
    }
    if (!ok) {
        // Leaves m_error alone, so errorText() still tells the reason.
        discard();
        return false;
    }
    // Closed only now, so the lock holds until the name is gone; after fsync() the close
    // has nothing left to report, and the file is in place whatever it says.
    ::close(m_fd);
    m_fd = -1;
    m_temporary.clear();
    // The stream points at the buffer and so goes before it.
    m_device.reset();
    m_stream.reset();
    m_buffer.reset();
    syncFolder(folderOf(m_path));
    return true;
}

// Can be called at any time and repeatedly. After a commit m_fd is -1, so the destructor's call
// unlinks nothing.
void WholeFile::discard() {
    if (m_fd >= 0) {
        ::unlink(m_temporary.c_str());
        ::close(m_fd);
        m_fd = -1;
    }
    m_temporary.clear();
    m_pending.clear();
    m_device.reset();
    m_stream.reset();
    m_buffer.reset();
}

bool WholeFile::write(const std::string& path, std::string_view content, std::string& error) {
    // When a step fails the rest are skipped, and the destructor removes the temporary if commit()
    // has not already.
    WholeFile file(path);
    const bool ok = file.open() && file.write(content) && file.commit();
    error = ok ? std::string() : file.errorText();
    return ok;
}

bool WholeFile::isTemporaryName(std::string_view name) {
    // The length is compared first, so the substr() calls stay within the name.
    if (name.size() != kTemporaryPrefix.size() + kRandomDigits + kTemporarySuffix.size() ||
        name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
        name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix)
        return false;
    for (char c : name.substr(kTemporaryPrefix.size(), kRandomDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

int WholeFile::removeLeftovers(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        const std::string path = folder + "/" + entry->d_name;
        // Never through a link, never blocking on a pipe someone named so.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // held describes the file that was opened, named whatever the path leads to by the time
        // the lock is taken.
        struct stat held {
        }, named{};
        // The order matters: the lock is tried only on an old enough regular file of this user,
        // and succeeds only when no writer holds it. The name is looked up again after that,
        // because a writer may have renamed its file between the open and the lock; a different
        // device or inode means the name no longer belongs to the locked file.
        const bool abandoned =
            ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            now - held.st_mtime >= kLeftoverAgeSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino;
        if (abandoned && ::unlink(path.c_str()) == 0) ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace vx::runtime
