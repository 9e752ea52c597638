// Backups page by page from this station's connection. A file is first copied in steps of
// kStepPages pages, each step under a read lock of its own, so that another station's
// save waits for one step at most and never for the whole file (SQLite's online backup
// would start again at every commit of another station, and a file saved every second
// would never be done). The steps are one picture of the file only when no other
// connection committed between them (the file's data version stayed); otherwise one
// pass under a single read lock reads the file again, compares each page with the hash
// of what was copied and writes only the pages that moved. That pass costs a read of
// the file (from the system's cache, as the steps have just read it), not its copy.
//
// Several files are one consistent set when no file changed between its picture and one
// moment at which every picture is still current: that moment is a read transaction
// over all of them, where each file's data version is compared with the one its picture
// was taken at. A file changed meanwhile is brought up to date again by the comparing
// pass; after kCopyRounds that pass is made inside the transaction, which then keeps
// writers waiting only for that pass over the files that kept changing.

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>

#include "os_files.h"
#include "sqlite_database.h"
#include "sqlite_file.h"
#include "sqlite_search.h"
#include "sqlite_statement.h"

namespace vx::storage::sqlite {

namespace {

constexpr int kCopyRounds = 4;
// 8 MB of 4 KB pages: a few milliseconds of a read lock from the system's cache.
constexpr std::int64_t kStepPages = 2048;
// SQLite's lock bytes lie at 1 GB into the file; their page holds no data, and some
// systems refuse to read bytes that another process has locked.
constexpr std::int64_t kLockByte = 0x40000000;

// Closes a connection of the copy however the copy ends.
struct Target {
    sqlite3* db = nullptr;
    ~Target() { sqlite3_close_v2(db); }
};

// One file's copy as far as it has been made: the hash of each page written to it.
struct PageCopy {
    std::string path;
    std::fstream out;
    std::int64_t pageSize = 0, pages = 0;
    std::vector<std::size_t> hashes;  // by page number - 1
};

// One number a statement reads, or -1.
std::int64_t readNumber(sqlite3* db, const char* sql) {
    Statement st(db, sql);
    const std::int64_t n =
        st.valid() && st.step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
    st.reset();
    return n;
}

// Whether the search index of the file `db` has open saw its last change: its stamp
// (base and commits, see sqlite_search.cpp) matches the file's change counter.
bool searchStampHolds(sqlite3* db) {
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    std::int64_t base = -1, commits = 0;
    {
        Statement st(db, std::string("SELECT base, commits FROM ") + quoteIdentifier(kSearchState));
        if (st.valid() && st.step() == SQLITE_ROW) {
            base = sqlite3_column_int64(st.get(), 0);
            commits = sqlite3_column_int64(st.get(), 1);
        }
    }
    std::uint32_t counter = 0;
    const bool holds = base >= 0 && readChangeCounter(db, "main", counter).ok() &&
                       std::uint32_t(base + commits) == counter;
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return holds;
}

// After a restore of a copy whose index held: the restored file holds the copy's pages
// (the restore only gave its header a counter of its own), so its index holds too, and
// its stamp is set to its counter, that the next opening need not build the index again.
// Only when no other connection wrote the file since the restore (its data version has
// not moved): a change another tool made meanwhile would be missing from the index. A
// stamp not set costs only that rebuild.
void carrySearchStamp(sqlite3* db) {
    const std::int64_t restored = readNumber(db, "PRAGMA data_version");
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    std::uint32_t counter = 0;
    bool ok = readNumber(db, "PRAGMA data_version") == restored &&
              readChangeCounter(db, "main", counter).ok();
    if (ok) {
        // This commit adds one to the counter: the stamp counts it as its base.
        Statement st(db, std::string("UPDATE ") + quoteIdentifier(kSearchState) +
                             " SET base = ?1, commits = 0");
        ok = st.valid() &&
             sqlite3_bind_int64(st.get(), 1, std::int64_t(std::uint32_t(counter + 1))) ==
                 SQLITE_OK &&
             st.step() == SQLITE_DONE && sqlite3_changes(db) == 1;
    }
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
}

// A write of the copy that failed, as the system told why (a full disk above all).
Error writeFailed(const std::string& path, int error = errno) {
    return Error{error == ENOSPC ? DiskFull : DiskError,
                 "cannot write " + path + ": " + std::strerror(error)};
}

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

    // A pragma's one number about `f`, read in the current transaction.
    auto pragma = [this](SqliteFile* f, const char* name, std::int64_t& value) -> Error {
        Statement st(m_db, "PRAGMA " + quoteIdentifier(f->def().label) + "." + name);
        if (!st.valid()) return fail(st.prepareCode());
        arm();
        const int rc = st.step();
        if (rc != SQLITE_ROW) {
            const Error e = fail(rc);
            st.reset();
            return e;
        }
        value = sqlite3_column_int64(st.get(), 0);
        st.reset();
        return {};
    };
    // Takes the read lock of `f` in the open transaction.
    auto readLock = [this](SqliteFile* f) -> Error {
        Statement lock(
            m_db, "SELECT 1 FROM " + quoteIdentifier(f->def().label) + ".sqlite_master LIMIT 1");
        arm();
        const int rc = lock.valid() ? lock.step() : lock.prepareCode();
        lock.reset();
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? Error{} : fail(rc);
    };
    auto target = [&folder](SqliteFile* f) {
        return (std::filesystem::path(folder) / std::filesystem::path(f->path()).filename())
            .string();
    };
    // Copies pages [first, first + count) of `f` as its read lock (held by the caller)
    // shows them, through SQLite's own handle of the file: a second handle of ours would
    // free this process's locks on the file when closed (POSIX record locks). Pages whose
    // hash matches what the copy holds are not written again. `moved` counts the others.
    std::vector<char> page;
    auto copyPages = [this, &page](SqliteFile* f, PageCopy& c, std::int64_t first,
                                   std::int64_t count, std::int64_t& moved) -> Error {
        sqlite3_file* handle = nullptr;
        if (sqlite3_file_control(m_db, f->def().label.c_str(), SQLITE_FCNTL_FILE_POINTER,
                                 &handle) != SQLITE_OK ||
            !handle || !handle->pMethods)
            return Error{DiskError, f->def().label + ": the file is not open"};
        page.resize(std::size_t(c.pageSize));
        const std::int64_t lockPage = kLockByte / c.pageSize + 1;
        for (std::int64_t pg = first; pg < first + count; ++pg) {
            if (pg == lockPage) {
                std::fill(page.begin(), page.end(), '\0');
            } else {
                const int rc = handle->pMethods->xRead(handle, page.data(), int(c.pageSize),
                                                       (pg - 1) * c.pageSize);
                // A short read past the end of a file another tool truncated reads as zeros.
                if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
                    return Error{mapResultCode(rc), f->def().label + ": " + sqlite3_errstr(rc)};
            }
            const std::size_t h =
                std::hash<std::string_view>{}(std::string_view(page.data(), page.size()));
            const auto at = std::size_t(pg - 1);
            if (at < c.hashes.size() && c.hashes[at] == h) continue;
            if (at >= c.hashes.size()) c.hashes.resize(at + 1, 0);
            c.hashes[at] = h;
            ++moved;
            c.out.seekp(std::streamoff((pg - 1) * c.pageSize));
            c.out.write(page.data(), std::streamsize(page.size()));
            if (!c.out) return writeFailed(c.path);
        }
        return {};
    };
    // Reads the page size and count under the caller's read lock; a page size that
    // changed (another tool vacuumed the file into a new one) starts the copy afresh.
    auto measure = [&pragma](SqliteFile* f, PageCopy& c, bool& fresh) -> Error {
        std::int64_t size = 0, count = 0;
        if (Error e = pragma(f, "page_size", size); !e.ok()) return e;
        if (Error e = pragma(f, "page_count", count); !e.ok()) return e;
        fresh = c.pageSize != 0 && size != c.pageSize;
        if (size != c.pageSize) c.hashes.clear();
        c.pageSize = size;
        c.pages = count;
        return {};
    };
    // The comparing pass over the whole of `f` under one read lock (taken here unless
    // `locked`): afterwards the copy is the file as of `version`.
    auto bringUpToDate = [&](SqliteFile* f, PageCopy& c, bool locked,
                             std::int64_t& version) -> Error {
        if (!locked) {
            if (int rc = exec("BEGIN"); rc != SQLITE_OK) return fail(rc);
        }
        bool fresh = false;
        std::int64_t moved = 0;
        Error e = locked ? Error{} : readLock(f);
        if (e.ok()) e = measure(f, c, fresh);
        if (e.ok()) e = pragma(f, "data_version", version);
        if (e.ok()) e = copyPages(f, c, 1, c.pages, moved);
        if (!locked) exec("COMMIT");  // a read: nothing to keep
        if (!e.ok()) return e;
        c.hashes.resize(std::size_t(c.pages));
        c.out.flush();
        std::filesystem::resize_file(c.path, std::uintmax_t(c.pages * c.pageSize), ec);
        if (ec) return Error{DiskError, "cannot size " + c.path + ": " + ec.message()};
        return {};
    };
    // The first copy of `f`, in steps; `version` is the data version of its picture.
    auto copyInSteps = [&](SqliteFile* f, PageCopy& c, std::int64_t& version) -> Error {
        c.path = target(f);
        std::filesystem::remove(c.path, ec);  // left by an earlier backup into this folder
        c.out.open(c.path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
        if (!c.out) return Error{AccessDenied, "cannot create " + c.path};
        bool steady = true;
        for (std::int64_t next = 1;;) {
            if (int rc = exec("BEGIN"); rc != SQLITE_OK) return fail(rc);
            bool fresh = false;
            std::int64_t now = 0, moved = 0;
            Error e = readLock(f);
            if (e.ok()) e = measure(f, c, fresh);
            if (e.ok()) e = pragma(f, "data_version", now);
            if (e.ok() && fresh) next = 1;
            if (e.ok() && next <= c.pages)
                e = copyPages(f, c, next, std::min(kStepPages, c.pages - next + 1), moved);
            exec("COMMIT");
            if (!e.ok()) return e;
            if (next == 1) version = now;
            steady = steady && !fresh && now == version;
            next += kStepPages;
            if (next > c.pages) break;
        }
        if (steady) {
            c.out.flush();
            std::filesystem::resize_file(c.path, std::uintmax_t(c.pages * c.pageSize), ec);
            return ec ? Error{DiskError, "cannot size " + c.path + ": " + ec.message()} : Error{};
        }
        return bringUpToDate(f, c, false, version);
    };

    std::vector<PageCopy> copies(ours.size());
    std::vector<std::int64_t> copied(ours.size(), -1);
    std::vector<bool> current(ours.size(), false);
    for (size_t i = 0; i < ours.size(); ++i) {
        if (Error e = copyInSteps(ours[i], copies[i], copied[i]); !e.ok()) return e;
        current[i] = true;
    }
    for (int round = 1;; ++round) {
        const bool last = round == kCopyRounds;
        if (round > 1 && !last)
            for (size_t i = 0; i < ours.size(); ++i) {
                if (current[i]) continue;
                if (Error e = bringUpToDate(ours[i], copies[i], false, copied[i]); !e.ok())
                    return e;
                current[i] = true;
            }
        // The moment at which the set must be current: every file read-locked at once.
        int rc = exec("BEGIN");
        if (rc != SQLITE_OK) return fail(rc);
        Error e;
        for (size_t i = 0; e.ok() && i < ours.size(); ++i) e = readLock(ours[i]);
        bool allCurrent = true;
        for (size_t i = 0; e.ok() && i < ours.size(); ++i) {
            std::int64_t now = 0;
            e = pragma(ours[i], "data_version", now);
            if (e.ok() && now != copied[i]) {
                current[i] = false;
                allCurrent = false;
                // Brought up to date here, under the lock, when the rounds are spent.
                if (last) e = bringUpToDate(ours[i], copies[i], true, copied[i]);
            }
        }
        exec("COMMIT");  // a read: nothing to keep
        if (!e.ok()) return e;
        if (allCurrent || last) break;
    }
    for (PageCopy& c : copies) {
        c.out.close();
        if (c.out.fail()) return writeFailed(c.path);
        // On disk before the manifest calls the set complete.
        if (int error = os::syncFile(c.path); error != 0) return writeFailed(c.path, error);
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
        const bool indexed = searchStampHolds(source.db);
        sqlite3_backup* b = sqlite3_backup_init(target.db, "main", source.db, "main");
        if (!b) return Error{mapResultCode(sqlite3_errcode(target.db)), sqlite3_errmsg(target.db)};
        rc = sqlite3_backup_step(b, -1);
        const int finished = sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE)
            return Error{mapResultCode(rc), f->def().label + ": " + sqlite3_errstr(rc)};
        if (finished != SQLITE_OK) return Error{mapResultCode(finished), sqlite3_errmsg(target.db)};
        if (indexed) carrySearchStamp(target.db);
    }
    return {};
}

}  // namespace vx::storage::sqlite
