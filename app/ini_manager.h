#pragma once
// The INI manager's sector list in korvan.INI: read at start, written back at exit.
// The program adds no sector of its own; what it finds it keeps, in order.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/ini_file.h"

namespace vx::app {

inline constexpr const char* kIniName = "korvan.INI";
inline constexpr const char* kSectorSection = "__Dont_Touch_Me__";
// The most sectors read from the file; a count beyond it is taken as this many.
inline constexpr std::int64_t kMaxSectors = 1'000'000;

class IniManager {
public:
    using Sector = std::array<std::string, 3>;  // three parts of up to 100 characters

    explicit IniManager(std::string fileName = kIniName);

    // Reads `Sectors` (missing or empty counts as 0) and Sectors_1 .. Sectors_<count>:
    // the list ends with the last of those keys the file holds (a missing one between
    // reads as an empty sector), and at kMaxSectors. False, with nothing read, when an
    // existing file cannot be read.
    bool load();
    // Writes the count and one key per sector, the parts joined by commas. A file that
    // load() could not read is never written (false).
    bool save();

    const std::vector<Sector>& sectors() const { return m_sectors; }
    const std::string& fileName() const { return m_file.name(); }

    static Sector split(const std::string& value);
    static std::string join(const Sector& s);

private:
    runtime::IniFile m_file;
    std::vector<Sector> m_sectors;
    bool m_loaded = false;
};

}  // namespace vx::app
