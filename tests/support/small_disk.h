#pragma once
// A small file system of its own for the tests of a full disk: a tmpfs of a few hundred
// KiB mounted over a temporary folder, taken down when the test ends. Mounting needs root
// (or the right to mount); without it the test skips and says why (VX_NEED_SMALL_DISK
// in a GoogleTest test, QSKIP with whyNot() in a Qt one).

#include <sys/mount.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace vx::testing {

class SmallDisk {
public:
    explicit SmallDisk(int kib = 256) {
        if (!m_dir.isValid()) {
            m_why = "no temporary folder";
            return;
        }
        const std::string options = "size=" + std::to_string(kib) + "k";
        if (::mount("tmpfs", path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
            m_why = std::string("cannot mount a small file system: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk() {
        if (m_mounted) ::umount2(path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& whyNot() const { return m_why; }
    std::string path() const { return m_dir.path().toStdString(); }
    std::string path(const std::string& name) const { return path() + "/" + name; }
    // Writes `name` with `content` while there is room; false when it did not all go.
    bool put(const std::string& name, const std::string& content) const {
        std::ofstream out(path(name), std::ios::binary);
        return out.write(content.data(), std::streamsize(content.size())) && out.flush();
    }

    // Takes every byte that is left with a file of its own; `free` frees it again.
    void fill() {
        std::ofstream out(path() + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
        }
        // The last partial block: one byte at a time.
        out.clear();
        while (out.put('x') && out.flush()) {
        }
    }
    void free() { std::remove((path() + "/filler").c_str()); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::string m_why;
};

}  // namespace vx::testing

// Skips the test where no small file system can be mounted.
#define VX_NEED_SMALL_DISK(disk) \
    if (!(disk).mounted()) GTEST_SKIP() << (disk).whyNot()
