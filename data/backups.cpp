/*
 * Makes, lists, checks, thins out and restores backup sets, each a folder of copied data files
 * with a JSON manifest. take() builds a set under a temporary name and renames it when complete;
 * list() finds sets by folder name and manifest, and prune() relies on its newest-first order.
 * restore() verifies the set, makes sure nobody uses the files, keeps the present state through
 * take() and only then overwrites. The manifest's sizes and checksums are what verify() compares
 * with.
 */
#include "data/backups.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>

#include "platform/runtime/whole_file.h"

namespace vx::data {

namespace {

// Matches the form backupName() gives, with an optional "-2" and so on. The pattern is anchored at
// the end, so a folder still called ".partial" is not taken for a set.
const QRegularExpression& setName() {
    static const QRegularExpression name(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d{6}(-\\d+)?$"));
    return name;
}

// The time is written in UTC, so it means the same moment whatever zone the reading station is in.
// Counts go in as doubles, which hold whole numbers exactly up to 2^53.
QByteArray manifestOf(const BackupSet& set) {
    QJsonArray files;
    for (const auto& f : set.files)
        files.append(QJsonObject{{"label", QString::fromStdString(f.label)},
                                 {"file", QString::fromStdString(f.fileName)},
                                 {"records", double(f.records)},
                                 {"bytes", double(f.bytes)},
                                 {"sha256", QString::fromStdString(f.sha256)}});
    return QJsonDocument(QJsonObject{{"taken", QDateTime::fromMSecsSinceEpoch(set.takenAt, Qt::UTC)
                                                   .toString(Qt::ISODateWithMs)},
                                     {"station", QString::fromStdString(set.station)},
                                     {"files", files}})
        .toJson();
}

bool readManifest(const QString& folder, BackupSet& set) {
    QFile file(QDir(folder).filePath(kManifestName));
    if (!file.open(QIODevice::ReadOnly)) return false;
    QJsonParseError error;
    // Reads at most 1,048,576 bytes; a longer manifest is cut off, does not parse, and the folder
    // is not accepted as a set.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(1 << 20), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonObject o = doc.object();
    set.folder = folder.toStdString();
    set.name = QFileInfo(folder).fileName().toStdString();
    set.takenAt =
        QDateTime::fromString(o.value("taken").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
    set.station = o.value("station").toString().toStdString();
    for (const QJsonValue& v : o.value("files").toArray()) {
        const QJsonObject f = v.toObject();
        const QString name = f.value("file").toString();
        // A name that leaves the folder is no file of a set.
        if (name.isEmpty() || name.contains('/') || name.contains('\\') || name == "..")
            return false;
        // Files are appended, so the set passed in has to start empty. After a false return it may
        // be partly filled.
        set.files.push_back({f.value("label").toString().toStdString(), name.toStdString(),
                             f.value("sha256").toString().toStdString(),
                             std::int64_t(f.value("records").toDouble()),
                             std::int64_t(f.value("bytes").toDouble())});
    }
    // A manifest that names no files is refused.
    return !set.files.empty();
}

}  // namespace

bool readBackupSet(const std::string& folder, BackupSet& set) {
    set = {};
    // The absolute path makes the set's name the folder's real name even when a relative path such
    // as "." is given.
    return readManifest(QDir(QString::fromStdString(folder)).absolutePath(), set);
}

std::string backupName(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-dd_HHmmss")).toStdString();
}

// An empty result means the file could not be read; take() treats that as a failed copy.
std::string fileChecksum(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return {};
    return hash.result().toHex().toStdString();
}

Backups::Backups(DataFiles& files, std::string root) : m_files(files), m_root(std::move(root)) {}

// Works inside a ".partial" folder until copies and manifest are complete, so a backup cut off
// midway never appears in list(). On failure made may be half filled and only error counts.
bool Backups::take(int keep, BackupSet& made, std::string& error) {
    const QDir root(QString::fromStdString(m_root));
    if (m_root.empty() || !root.exists()) {
        error = "The backup folder " + m_root + " does not exist.";
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    std::string name = backupName(now);
    // A second backup within the same second gets "-2", the next "-3".
    for (int n = 2; root.exists(QString::fromStdString(name)); ++n)
        name = backupName(now) + "-" + std::to_string(n);
    const QString partial = root.filePath(QString::fromStdString(name + ".partial"));
    if (!root.mkdir(QString::fromStdString(name + ".partial"))) {
        error = "No folder can be made in " + m_root + " for the backup.";
        return false;
    }

    // Every data file there is; a file the office does not have is not made for it.
    std::vector<DataFiles::Set*> opened;
    std::vector<storage::DataFile*> files;
    storage::Error e;
    for (const FileDef* def : allFiles()) {
        DataFiles::Set& set = m_files.of(def->id);
        storage::DataFile* file = m_files.database().file(def->table);  // not opened yet
        if (!file || !QFileInfo::exists(QString::fromStdString(file->path()))) continue;
        set.rm.open();
        // Noted before ensureOpen(), so the closing loop also covers a file that fails to open.
        opened.push_back(&set);
        if (set.fm.ensureOpen() != Outcome::Ok) {
            e = set.fm.lastError();
            // If opening failed but left no error, one is supplied; otherwise the backup would go
            // on without this file and look complete.
            if (e.ok()) e = {storage::FileNotOpen, def->label};
            break;
        }
        files.push_back(set.fm.file());
    }
    std::vector<storage::BackupFile> copies;
    if (e.ok()) e = m_files.database().backup(files, partial.toStdString(), copies);
    // Closes what was opened, in reverse order, whether or not the copying succeeded.
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) (*it)->rm.close();

    made = {};
    made.name = name;
    made.takenAt = now.toMSecsSinceEpoch();
    made.station = QSysInfo::machineHostName().toStdString();
    std::string why;
    if (e.ok())
        for (const auto& c : copies) {
            const std::string path =
                QDir(partial).filePath(QString::fromStdString(c.fileName)).toStdString();
            // The checksum and size are taken from the copy on disk, so reading it back also shows
            // that it is readable.
            BackupSet::File f{c.label, c.fileName, fileChecksum(path), c.records,
                              std::int64_t(QFileInfo(QString::fromStdString(path)).size())};
            if (f.sha256.empty()) {
                why = "the copy " + path + " cannot be read back";
                break;
            }
            made.files.push_back(std::move(f));
        }
    else
        why = e.describe();
    // The manifest is written only if nothing has failed so far. The last test supplies a reason
    // when the write fails without giving one.
    if (why.empty() &&
        !runtime::WholeFile::write(QDir(partial).filePath(kManifestName).toStdString(),
                                   manifestOf(made).toStdString(), why) &&
        why.empty())
        why = "the manifest cannot be written";
    const QString final = root.filePath(QString::fromStdString(name));
    // The rename is what turns the folder into a set, so it comes after the manifest.
    if (why.empty() && !QDir().rename(partial, final)) why = "the set cannot be named " + name;
    if (!why.empty()) {
        QDir(partial).removeRecursively();
        error = "The backup into " + m_root + " failed: " + why +
                ". The sets taken before are as they were.";
        return false;
    }
    made.folder = final.toStdString();
    // Old sets go only once the new one stands; a failed backup returns earlier and removes none.
    prune(keep);
    return true;
}

std::vector<BackupSet> Backups::list() const {
    std::vector<BackupSet> out;
    const QDir root(QString::fromStdString(m_root));
    if (m_root.empty()) return out;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!setName().match(name).hasMatch()) continue;
        BackupSet set;
        if (readManifest(root.filePath(name), set)) out.push_back(std::move(set));
    }
    std::sort(out.begin(), out.end(), [](const BackupSet& a, const BackupSet& b) {
        // Newest first; sets with the same time are ordered by name, descending.
        return a.takenAt != b.takenAt ? a.takenAt > b.takenAt : a.name > b.name;
    });
    return out;
}

void Backups::prune(int keep) const {
    // Zero or less means no limit. With keep at 3 and five sets, the two oldest, at indexes 3 and
    // 4, are removed.
    if (keep <= 0) return;
    const std::vector<BackupSet> sets = list();
    for (size_t i = size_t(keep); i < sets.size(); ++i)
        QDir(QString::fromStdString(sets[i].folder)).removeRecursively();
}

bool Backups::verify(const BackupSet& set, std::string& error) {
    for (const auto& f : set.files) {
        const std::string path = QDir(QString::fromStdString(set.folder))
                                     .filePath(QString::fromStdString(f.fileName))
                                     .toStdString();
        // The size is compared first, so a file cut short is found without reading it through.
        if (QFileInfo(QString::fromStdString(path)).size() != f.bytes ||
            fileChecksum(path) != f.sha256) {
            error = "The file " + f.fileName + " of the set " + set.name +
                    " is not as it was written (its size or checksum differs).";
            return false;
        }
    }
    return true;
}

// Every check comes before the first write, so a refusal leaves the data files untouched. The
// files passed on are those the set lists; others stay as they are.
bool Backups::restore(const BackupSet& set, BackupSet& kept, std::vector<std::string>& others,
                      std::string& error) {
    others.clear();
    if (!verify(set, error)) return false;
    std::vector<storage::DataFile*> files;
    for (const auto& f : set.files) {
        const FileDef* def = findFile(f.label);
        storage::DataFile* file = def ? m_files.database().file(def->table) : nullptr;
        // Both the label and the file name must fit a file of this program, so a copy cannot land
        // on a different table.
        if (!file || QFileInfo(QString::fromStdString(file->path())).fileName().toStdString() !=
                         f.fileName) {
            error = "The set " + set.name + " holds " + f.fileName +
                    ", which is no file of this program.";
            return false;
        }
        if (m_files.of(def->id).fm.users() > 0 || file->isOpen()) {
            error = "The file " + def->displayName + " is open here. Close every window first.";
            return false;
        }
        files.push_back(file);
    }
    others = m_files.database().otherStations();
    if (!others.empty()) {
        error = "The files are still used by other stations. Close the program there first.";
        return false;
    }
    std::string why;
    // Zero turns pruning off. With a limit, keeping the present state could push out the oldest
    // set, which may be the very one being restored.
    if (!take(0, kept, why)) {
        error =
            "The files as they are now could not be kept first, so nothing was restored. " + why;
        return false;
    }
    const storage::Error e = m_files.database().restore(files, set.folder);
    // Done after a failure too, since some files may have been replaced by then and buffers could
    // still hold the old records.
    m_files.clearBuffers();
    if (!e.ok()) {
        error = "The restore of " + set.name + " failed: " + e.describe() +
                ". The files as they were before are the set " + kept.name + ".";
        return false;
    }
    return true;
}

// Due once a day from the given hour. With hour 18, a set taken at 17:00 does not count and one
// from 18:05 does. Hours outside the day are clamped, so 25 acts as 23.
bool Backups::dailyDue(const std::vector<BackupSet>& sets, const QDateTime& now, int hour) {
    const QDateTime due(now.date(), QTime(std::clamp(hour, 0, 23), 0));
    if (now < due) return false;
    for (const BackupSet& s : sets)
        if (QDateTime::fromMSecsSinceEpoch(s.takenAt) >= due) return false;
    return true;
}

}  // namespace vx::data
