#pragma once
// Writing a file whole, so that it is either the old file or the complete new one.
//
// open() makes a temporary beside the target, exclusively (never through a link or over
// a file that is there) and under a name nobody can predict: kTemporaryPrefix, sixteen
// random hexadecimal digits, kTemporarySuffix. What is written goes there, through
// write(), stream() or device(); commit() flushes it, syncs it to the disk, checks every
// step and only then renames it over the target (a link at the target is replaced, not
// followed; an existing target's permissions are kept). Any failure, discard(), and a
// WholeFile destroyed before commit() remove the temporary and leave the target as it
// was; errorText() says why. A write refused once (a full disk) stays refused.
//
// A process killed while writing leaves its temporary behind. A writer holds a lock on
// its temporary while it lives, so removeLeftovers() can tell an abandoned one: it
// deletes, in one folder, only files named as ours, regular, owned by this user, not
// locked and untouched for a second; anything else there it leaves alone.

#include <QIODevice>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace vx::runtime {

class WholeFile {
public:
    static constexpr std::string_view kTemporaryPrefix = ".vendrix-";
    static constexpr std::string_view kTemporarySuffix = ".tmp";

    explicit WholeFile(std::string path);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Makes the temporary; false with errorText() when the folder refuses it.
    bool open();
    bool isOpen() const { return m_fd >= 0; }
    // Appends; false once any write has failed (the failure is kept for commit()).
    bool write(std::string_view data);
    // The same writes as a stream and as a device (unbuffered: they buffer here); valid
    // while open.
    std::ostream& stream();
    QIODevice& device();
    // Puts the file in place; false with errorText() (and the old file kept) otherwise.
    bool commit();
    // Removes the temporary; the target stays as it was.
    void discard();

    const std::string& path() const { return m_path; }
    const std::string& temporaryPath() const { return m_temporary; }
    const std::string& errorText() const { return m_error; }
    // The system's error number of the first failure (ENOSPC for a full disk), 0 if none.
    int errorNumber() const { return m_errorNumber; }

    // The whole of `content` into `path`, as above; false with `error`.
    static bool write(const std::string& path, std::string_view content, std::string& error);
    // Whether `name` (without folder) is one a WholeFile gives its temporaries.
    static bool isTemporaryName(std::string_view name);
    // Deletes the abandoned temporaries of `folder` as above; how many it deleted.
    static int removeLeftovers(const std::string& folder);

private:
    class Buffer;
    class Device;
    bool flushBuffer();
    bool fail(const std::string& what, int error);

    std::string m_path, m_temporary, m_error;
    int m_fd = -1;
    bool m_failed = false;
    int m_errorNumber = 0;
    std::string m_pending;
    std::unique_ptr<Buffer> m_buffer;
    std::unique_ptr<std::ostream> m_stream;
    std::unique_ptr<Device> m_device;
};

}  // namespace vx::runtime
