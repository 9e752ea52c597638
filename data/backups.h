#pragma once
// The office's backups: sets of the seven data files, each in a dated folder of its own
// under the backup folder ("2027-01-04_091233"), taken through the storage interface
// (Database::backup: one consistent set while other stations work) with a manifest
// (kManifestName: when, by which station, and for each file its records, size and
// SHA-256). A set is written under "<name>.partial" and renamed only once complete, so a
// folder without that suffix and with a manifest is a whole set; older sets past the
// number kept are removed only after a new one is complete, so a failed backup (a full
// or missing folder) leaves them all.

#include <QDateTime>
#include <cstdint>
#include <string>
#include <vector>

#include "data/data_files.h"

namespace vx::data {

inline constexpr const char* kManifestName = "manifest.json";

struct BackupSet {
    std::string folder;        // the set's folder, in full
    std::string name;          // its name ("2027-01-04_091233"), the time it was taken
    std::int64_t takenAt = 0;  // milliseconds since 1970 (UTC)
    std::string station;       // the machine that took it
    struct File {
        std::string label, fileName, sha256;
        std::int64_t records = 0, bytes = 0;
    };
    std::vector<File> files;
};

class Backups {
public:
    // Sets of the files of `files` under `root`.
    Backups(DataFiles& files, std::string root);

    // Takes a set now (every data file there is in the directory); true with `made`. False
    // with `error` when it cannot (the folder is missing or full, a copy fails its check):
    // nothing of it is left and the older sets are as they were. After a set, only the
    // newest `keep` remain (0 keeps every one).
    bool take(int keep, BackupSet& made, std::string& error);

    // The whole sets under the folder, newest first.
    std::vector<BackupSet> list() const;

    // Whether every file of `set` is as its manifest says (size and checksum); false with
    // `error` naming the first that is not.
    static bool verify(const BackupSet& set, std::string& error);

    // Whether the daily backup is due at `now`: past `hour` o'clock today and no set taken
    // since then.
    static bool dailyDue(const std::vector<BackupSet>& sets, const QDateTime& now, int hour);

    // Puts `set` back over the office's files, only when no other station uses them
    // (`others` names those that do, as far as the driver can tell) and no file is open
    // here; the files as they are now are first taken as a set of their own (`kept`), so
    // that the restore can itself be undone. False with `error` otherwise; a set whose
    // files are not as written is never put back.
    bool restore(const BackupSet& set, BackupSet& kept, std::vector<std::string>& others,
                 std::string& error);

    const std::string& root() const { return m_root; }

private:
    void prune(int keep) const;

    DataFiles& m_files;
    std::string m_root;
};

// The set in `folder` (a set's own folder), read from its manifest; false when it is none.
bool readBackupSet(const std::string& folder, BackupSet& set);

// The name of the folder a set taken at `when` gets.
std::string backupName(const QDateTime& when);

// SHA-256 of a file, in hexadecimal; empty when it cannot be read.
std::string fileChecksum(const std::string& path);

}  // namespace vx::data
