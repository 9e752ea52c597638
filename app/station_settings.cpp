/*
 * Reads and writes one station's INI file and holds the values in force in memory. Each save loads
 * the file afresh and changes only its own section or key, so settings saved elsewhere in it
 * survive. Memory follows the disk: a new value comes into force only once nothing is left to
 * write, and a failure leaves its reason in m_error.
 */
#include "app/station_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/runtime/text.h"

namespace vx::app {

namespace {

constexpr const char* kReminderSection = "Reminder";
constexpr const char* kCommandKey = "Command";
constexpr const char* kBackupSection = "Backup";

// Out-of-range numbers are not clamped but replaced: for Hour (0 to 23, fallback 12) "7" gives 7,
// while "24", "noon" and an empty text all give 12.
int numberOr(const std::string& text, int fallback, int low, int high) {
    bool ok = false;
    const int n = QString::fromStdString(text).trimmed().toInt(&ok);
    return ok && n >= low && n <= high ? n : fallback;
}

// The command line a stored value stands for: blank is the delivered one.
std::string commandOf(const std::string& value) {
    // The Windows default ends in a blank, so both sides are trimmed to compare, and a match
    // returns the constant itself, blank included. saveReminderCommand() needs that exact text to
    // recognise the default.
    const std::string v = runtime::trimBlanks(value);
    return v.empty() || v == runtime::trimBlanks(kDefaultReminderCommand)
               ? std::string(kDefaultReminderCommand)
               : v;
}

}  // namespace

std::string StationSettings::defaultPath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath("vendrix/station.ini").toStdString();
}

StationSettings::StationSettings(std::string path) : m_path(std::move(path)) {}

bool StationSettings::load() {
    // Set before the read, so that the early return below leaves the delivered command in force.
    m_reminderCommand = kDefaultReminderCommand;
    runtime::IniFile file(m_path);
    if (!file.load()) {
        m_error = file.errorText();
        return false;
    }
    m_error.clear();
    m_reminderCommand = commandOf(file.value(kReminderSection, kCommandKey, ""));
    const BackupSettings defaults;
    // Only the exact text "1" switches daily backups on.
    m_backup.daily = file.value(kBackupSection, "Daily", "0") == "1";
    m_backup.hour = numberOr(file.value(kBackupSection, "Hour", ""), defaults.hour, 0, 23);
    m_backup.folder = runtime::trimBlanks(file.value(kBackupSection, "Folder", ""));
    m_backup.keep = numberOr(file.value(kBackupSection, "Keep", ""), defaults.keep, 0, 9999);
    return true;
}

bool StationSettings::saveBackup(const BackupSettings& backup) {
    runtime::IniFile file(m_path);
    if (!file.load()) {
        m_error = file.errorText();
        return false;
    }
    file.setValues(kBackupSection, {{"Daily", backup.daily ? "1" : "0"},
                                    {"Hour", std::to_string(backup.hour)},
                                    {"Folder", backup.folder},
                                    {"Keep", std::to_string(backup.keep)}});
    const QString folder = QFileInfo(QString::fromStdString(m_path)).absolutePath();
    // The folder comes first, as the file cannot be created without it. If mkpath() fails, save()
    // is not run and the file has no error text, which is how the message below tells the two
    // failures apart.
    if (!QDir().mkpath(folder) || !file.save()) {
        m_error = file.errorText().empty() ? "cannot make the folder " + folder.toStdString()
                                           : file.errorText();
        return false;
    }
    m_error.clear();
    m_backup = backup;
    return true;
}

bool StationSettings::saveReminderCommand(const std::string& command) {
    const std::string wanted = commandOf(command);
    runtime::IniFile file(m_path);
    if (!file.load()) {
        m_error = file.errorText();
        return false;
    }
    // The default is stored as the absence of the key. When there was no key to remove, the call
    // succeeds without making the folder or the file.
    if (wanted == kDefaultReminderCommand) {
        if (!file.remove(kReminderSection, kCommandKey)) {  // nothing to write
            m_error.clear();
            m_reminderCommand = wanted;
            return true;
        }
    } else {
        file.setValue(kReminderSection, kCommandKey, wanted);
    }
    const QString folder = QFileInfo(QString::fromStdString(m_path)).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_error = "cannot make the folder " + folder.toStdString();
        return false;
    }
    if (!file.save()) {
        m_error = file.errorText();
        return false;
    }
    m_error.clear();
    m_reminderCommand = wanted;
    return true;
}

}  // namespace vx::app
