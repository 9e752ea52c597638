#pragma once
// The INI manager's sector list in korvan.INI: read at start, written back at exit.
// The program adds no sector of its own; what it finds it keeps, in order.
//
// The office's switches live in a section of their own, read at start with the sectors
// and written only when the user saves the Options dialog. The file is shared by every
// station, so it names no program to run: the reminder's command line is a station
// setting (station_settings.h). A ReminderCommand key that an earlier version wrote
// there is left as it stands and never run; load() only tells what it says.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/station_settings.h"
#include "patterns/office_options.h"
#include "platform/runtime/ini_file.h"

namespace vx::app {

inline constexpr const char* kIniName = "korvan.INI";
inline constexpr const char* kSectorSection = "__Dont_Touch_Me__";
// The most sectors read from the file; a count beyond it is taken as this many.
inline constexpr std::int64_t kMaxSectors = 1'000'000;
inline constexpr const char* kOptionsSection = "Options";
// The key in which an earlier version kept the reminder's command line in the options.
inline constexpr const char* kSharedReminderCommandKey = "ReminderCommand";

class IniManager {
public:
    using Sector = std::array<std::string, 3>;  // three parts of up to 100 characters

    explicit IniManager(std::string fileName = kIniName);

    // Reads `Sectors` (missing or empty counts as 0) and Sectors_1 .. Sectors_<count>:
    // the list ends with the last of those keys the file holds (a missing one between
    // reads as an empty sector), and at kMaxSectors. False, with nothing read, when an
    // existing file cannot be read.
    bool load();
    // Writes the count and one key per sector, the parts joined by commas, into the file
    // as it is on disk now (every other section stays as another station or window left
    // it); a file gone since load() is written whole from what is held. A file that
    // load() could not read is never written (false).
    bool save();

    // The switches load() read: a missing or empty section, or a file that could not be
    // read, gives the delivered default. A switch is on for "1" (also "on", "yes",
    // "true", in any case) and off for anything else.
    const patterns::OfficeOptions& options() const { return m_options; }
    // The command line a ReminderCommand key of the options section names, when load()
    // found one other than blank or the delivered one: ignored, for start-up to tell.
    const std::optional<std::string>& sharedReminderCommand() const {
        return m_sharedReminderCommand;
    }
    // Writes `options` into the options section of the file as it is on disk now (read
    // again, so the sector list and every other section stay exactly as they are there),
    // and keeps them for the write at exit. A key whose stored value already reads as the
    // new one is left as it stands, so a value not understood stays while its switch is
    // off. False, writing nothing, when the file cannot be read or written.
    bool saveOptions(const patterns::OfficeOptions& options);

    const std::vector<Sector>& sectors() const { return m_sectors; }
    const std::string& fileName() const { return m_file.name(); }
    // Why the last saveOptions() failed.
    const std::string& errorText() const { return m_error; }

    static Sector split(std::string_view value);
    static std::string join(const Sector& s);

private:
    runtime::IniFile m_file;
    patterns::OfficeOptions m_options;
    std::optional<std::string> m_sharedReminderCommand;
    std::string m_error;
    std::vector<Sector> m_sectors;
    bool m_loaded = false;
    // The file as load() read it holds the sectors exactly as save() writes them.
    bool m_sectorsAsStored = false;
};

}  // namespace vx::app
