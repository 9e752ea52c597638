#pragma once
// The settings of one station: what only this user on this machine decides, kept in the
// user's own configuration, never in the shared data folder (any station may write
// there, and what one writes every station would follow). Today that is the reminder's
// command line: a station runs the program its own user named, or the delivered one.
//
// The file is `vendrix/station.ini` under the user's configuration folder
// (QStandardPaths' GenericConfigLocation: $XDG_CONFIG_HOME, else ~/.config), section
// [Reminder], key Command. A missing file, key or blank value is the delivered command
// line. The backups this station takes are its own too, as their folder is a path of this
// machine: section [Backup], keys Daily (0/1), Hour (0-23), Folder, Keep (sets kept, 0 for
// all). Saved whole (runtime::WholeFile); a save that fails changes nothing.

#include <string>

#include "platform/runtime/ini_file.h"

namespace vx::app {

// The reminder's command line as delivered: the project's reminder program, found by
// name beside this program first (runtime::SystemProgramRunner), then on the search path.
#ifdef _WIN32
inline constexpr char kDefaultReminderCommand[] = "Reminder.exe ";
#else
inline constexpr char kDefaultReminderCommand[] = "vendrix-reminder";
#endif

// When and where this station backs up the office's files (data/backups.h).
struct BackupSettings {
    bool daily = false;  // a set at the first start after `hour` o'clock each day
    int hour = 12;
    std::string folder;  // none: no backup can be taken
    int keep = 7;
    bool operator==(const BackupSettings&) const = default;
};

class StationSettings {
public:
    // The station's file in the user's configuration folder.
    static std::string defaultPath();

    explicit StationSettings(std::string path = defaultPath());

    // Reads the file; a missing one gives the defaults and true. False with errorText()
    // when an existing file cannot be read (the defaults are then in force).
    bool load();
    // The command line in force.
    const std::string& reminderCommand() const { return m_reminderCommand; }
    // Saves `command` (blank: the delivered one) into the file as it is on disk now,
    // making its folder when missing; false with errorText(), the file and the command
    // in force unchanged.
    bool saveReminderCommand(const std::string& command);

    const BackupSettings& backup() const { return m_backup; }
    // Saves the backup settings as saveReminderCommand() saves its own.
    bool saveBackup(const BackupSettings& backup);

    const std::string& path() const { return m_path; }
    const std::string& errorText() const { return m_error; }

private:
    std::string m_path;
    std::string m_reminderCommand = kDefaultReminderCommand;
    std::string m_error;
    BackupSettings m_backup;
};

}  // namespace vx::app
