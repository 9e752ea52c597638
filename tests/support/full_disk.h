#pragma once
// A small file system of its own (tmpfs, 64 KiB unless told, on a temporary folder) that a test
// fills to the last byte, to see what a write does when the disk is full. Mounting needs
// root; where it is refused, ready() is false and reason() says why, for GTEST_SKIP or
// QSKIP.

#include <sys/mount.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace vx::testing {

class FullDisk {
public:
    explicit FullDisk(const char* size = "64k") {
        if (!m_dir.isValid()) {
            m_reason = "no temporary folder";
            return;
        }
        if (::mount("tmpfs", m_dir.path().toLocal8Bit().constData(), "tmpfs", 0,
                    (std::string("size=") + size).c_str()) != 0) {
            m_reason = std::string("a small file system cannot be mounted here (") +
                       std::strerror(errno) + "; it needs root)";
            return;
        }
        m_mounted = true;
    }
    ~FullDisk() {
        if (m_mounted) ::umount2(m_dir.path().toLocal8Bit().constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool ready() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }
    std::string path(const std::string& name = {}) const {
        const std::string dir = m_dir.path().toStdString();
        return name.empty() ? dir : dir + "/" + name;
    }
    // Writes `name` with `content` (while there is room).
    bool put(const std::string& name, const std::string& content) const {
        std::FILE* f = std::fopen(path(name).c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
        return std::fclose(f) == 0 && ok;
    }
    // Takes every byte left with a filler file; true when the disk is then full.
    bool fill() const {
        std::FILE* f = std::fopen(path("filler").c_str(), "wb");
        if (!f) return false;
        std::setvbuf(f, nullptr, _IONBF, 0);
        const char block[512] = {};
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
        }
        while (std::fwrite(block, 1, 1, f) == 1) {
        }
        std::fclose(f);
        const bool full = !put("probe", std::string(4096, 'x'));
        std::remove(path("probe").c_str());
        return full;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::string m_reason;
};

}  // namespace vx::testing
