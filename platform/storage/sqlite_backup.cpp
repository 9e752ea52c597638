// Backups with SQLite's online backup: each file is copied page by page from this
// station's connection, under a read lock of that one file only, so other stations go on
// saving between the copies (a save waits at most the copy of one file). Several files
// are one consistent set when no file changed between its copy and one moment at which
// every copy is still current: that moment is a read transaction over all of them, where
// each file's data version (it changes with every other connection's commit) is compared
// with the one read just before its copy. A file changed meanwhile is copied again; after
// kCopyRounds the last copies are made inside that transaction, which then keeps writers
// waiting only for the files that kept changing.

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "os_files.h"
#include "sqlite_database.h"
#include "sqlite_file.h"
#include "sqlite_statement.h"

namespace vx::storage::sqlite {

namespace {

constexpr int kCopyRounds = 4;

// Closes a connection of the copy however the copy ends.
struct Target {
    sqlite3* db = nullptr;
    ~Target() { sqlite3_close_v2(db); }
};

}  // namespace

Error SqliteDatabase::backup(const std::vector<DataFile*>& files, const std::string& folder,
                             std::vector<BackupFile>& out) {
    out.clear();
    if (m_inTransaction)
        return Error{TransactionRunning, "this station's transaction has not ended yet"};
    std::vector<SqliteFile*> ours;
    for (auto* f : files) {
        auto* sf = dynamic_cast<SqliteFile*>(f);
        if (!f || !f->isOpen()) return Error{FileNotOpen, f ? f->def().label : std::string()};
        if (!sf || &sf->database() != this) return Error{FunctionNotSupported, "another database"};
        ours.push_back(sf);
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return Error{PathNotFound, "the folder " + folder + " does not exist"};

    auto dataVersion = [this](SqliteFile* f, std::int64_t& version) -> Error {
        Statement st(m_db, "PRAGMA " + quoteIdentifier(f->def().label) + ".data_version");
        if (!st.valid()) return fail(st.prepareCode());
        arm();
        const int rc = st.step();
        if (rc != SQLITE_ROW) {
            const Error e = fail(rc);
            st.reset();
            return e;
        }
        version = sqlite3_column_int64(st.get(), 0);
        st.reset();
        return {};
    };
    auto target = [&folder](SqliteFile* f) {
        return (std::filesystem::path(folder) / std::filesystem::path(f->path()).filename())
            .string();
    };
    auto copy = [this, &target](SqliteFile* f) -> Error {
        const std::string path = target(f);
        std::filesystem::remove(path);  // a copy of an earlier round
        Target to;
        int rc = sqlite3_open_v2(path.c_str(), &to.db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) return Error{mapResultCode(rc), sqlite3_errmsg(to.db)};
        sqlite3_backup* b = sqlite3_backup_init(to.db, "main", m_db, f->def().label.c_str());
        if (!b) return Error{mapResultCode(sqlite3_errcode(to.db)), sqlite3_errmsg(to.db)};
        arm();
        rc = sqlite3_backup_step(b, -1);  // the whole file under one read of it
        const int finished = sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE) return Error{mapResultCode(rc), sqlite3_errstr(rc)};
        if (finished != SQLITE_OK) return Error{mapResultCode(finished), sqlite3_errmsg(to.db)};
        return {};
    };

    std::vector<std::int64_t> copied(ours.size(), -1);
    std::vector<bool> current(ours.size(), false);
    for (int round = 1;; ++round) {
        const bool last = round == kCopyRounds;
        if (!last)
            for (size_t i = 0; i < ours.size(); ++i) {
                if (current[i]) continue;
                if (Error e = dataVersion(ours[i], copied[i]); !e.ok()) return e;
                if (Error e = copy(ours[i]); !e.ok()) return e;
                current[i] = true;
            }
        // The moment at which the set must be current: every file read-locked at once.
        int rc = exec("BEGIN");
        if (rc != SQLITE_OK) return fail(rc);
        Error e;
        for (size_t i = 0; e.ok() && i < ours.size(); ++i) {
            Statement lock(m_db, "SELECT 1 FROM " + quoteIdentifier(ours[i]->def().label) +
                                     ".sqlite_master LIMIT 1");
            arm();
            rc = lock.valid() ? lock.step() : lock.prepareCode();
            lock.reset();
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) e = fail(rc);
        }
        bool allCurrent = true;
        for (size_t i = 0; e.ok() && i < ours.size(); ++i) {
            std::int64_t now = 0;
            e = dataVersion(ours[i], now);
            if (e.ok() && now != copied[i]) {
                current[i] = false;
                allCurrent = false;
                // Made here, under the lock, when the rounds are spent.
                if (last) e = copy(ours[i]);
            }
        }
        exec("COMMIT");  // a read: nothing to keep
        if (!e.ok()) return e;
        if (allCurrent || last) break;
    }

    // Each copy whole and readable, and how many records it holds.
    for (SqliteFile* f : ours) {
        const std::string path = target(f);
        Target t;
        int rc = sqlite3_open_v2(path.c_str(), &t.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) return Error{mapResultCode(rc), sqlite3_errmsg(t.db)};
        sqlite3_db_config(t.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        std::string verdict;
        {
            Statement check(t.db, "PRAGMA integrity_check");
            while (check.valid() && check.step() == SQLITE_ROW)
                verdict += reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        }
        if (verdict != "ok")
            return Error{FileDamaged, "the copy of " + f->def().label + " fails its check: " +
                                          (verdict.empty() ? sqlite3_errmsg(t.db) : verdict)};
        BackupFile b;
        b.label = f->def().label;
        b.fileName = std::filesystem::path(path).filename().string();
        Statement count(t.db, "SELECT count(*) FROM " + quoteIdentifier(f->def().label));
        if (!count.valid() || count.step() != SQLITE_ROW)
            return Error{FileDamaged, "the copy of " + f->def().label + " cannot be read"};
        b.records = sqlite3_column_int64(count.get(), 0);
        out.push_back(std::move(b));
    }
    return {};
}

Error SqliteDatabase::markInUse(const std::string& name) {
    if (m_mark != -1) return {};
    const std::filesystem::path folder = std::filesystem::path(m_dir) / kStationsFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The file's name is ours (unique by process); the station's name is what it holds.
    std::string file;
    for (char c : name) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    file = file.substr(0, 64) + "-" + std::to_string(os::processId()) + ".lck";
    const std::string path = (folder / file).string();
    int error = 0;
    const long mark = os::holdLock(path, name, error);
    if (mark == -1)
        return Error{AccessDenied, "cannot mark " + path + " as in use: " + std::strerror(error)};
    m_mark = mark;
    m_markPath = path;
    return {};
}

std::vector<std::string> SqliteDatabase::otherStations() {
    std::vector<std::string> out;
    const std::filesystem::path folder = std::filesystem::path(m_dir) / kStationsFolder;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".lck" || path == m_markPath) continue;
        if (!os::lockHeldElsewhere(path)) {
            os::removeFile(path);  // left by a station that has ended
            continue;
        }
        std::ifstream in(path);
        std::string name((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        out.push_back(name.empty() ? entry.path().stem().string() : name.substr(0, 200));
    }
    return out;
}

Error SqliteDatabase::restore(const std::vector<DataFile*>& files, const std::string& folder) {
    if (m_inTransaction)
        return Error{TransactionRunning, "this station's transaction has not ended yet"};
    for (auto* f : files)
        if (!f || f->isOpen())
            return Error{FileAlreadyOpen, f ? f->def().label + " is open" : std::string()};
    for (auto* f : files) {
        const std::string from =
            (std::filesystem::path(folder) / std::filesystem::path(f->path()).filename()).string();
        Target source, target;
        int rc = sqlite3_open_v2(from.c_str(), &source.db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            return Error{mapResultCode(rc), from + ": " + sqlite3_errmsg(source.db)};
        // Through the engine, under its locks and journal: a station that starts meanwhile
        // waits, and a restore cut short is rolled back by the next opening.
        rc = sqlite3_open_v2(f->path().c_str(), &target.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
        if (rc != SQLITE_OK) return Error{mapResultCode(rc), sqlite3_errmsg(target.db)};
        sqlite3_busy_timeout(target.db, int(m_lockWait.count()));
        sqlite3_backup* b = sqlite3_backup_init(target.db, "main", source.db, "main");
        if (!b) return Error{mapResultCode(sqlite3_errcode(target.db)), sqlite3_errmsg(target.db)};
        rc = sqlite3_backup_step(b, -1);
        const int finished = sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE)
            return Error{mapResultCode(rc), f->def().label + ": " + sqlite3_errstr(rc)};
        if (finished != SQLITE_OK) return Error{mapResultCode(finished), sqlite3_errmsg(target.db)};
    }
    return {};
}

}  // namespace vx::storage::sqlite
