// Opening, checking, upgrading and creating a data file; rebuilding its keys.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "os_files.h"
#include "sqlite_database.h"
#include "sqlite_file.h"
#include "sqlite_search.h"

namespace fs = std::filesystem;

namespace vx::storage::sqlite {

namespace {

std::string uriPath(std::string path) {
    static const char* hex = "0123456789ABCDEF";
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string out = "file:";
    if (path.size() > 1 && path[1] == ':') out += '/';  // a drive letter
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~' ||
            (c == ':' && i == 1)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Write access as a user would see it. Root may write anywhere, but a file whose write
// bits are all off is read-only by intent, as a read-only attribute is.
bool writable(const std::string& path) {
    if (!os::mayWrite(path)) return false;
    std::error_code ec;
    auto p = fs::status(path, ec).permissions();
    if (ec) return false;
    return (p & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) !=
           fs::perms::none;
}

std::uint32_t bigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A file shorter than its header says was cut off (a copy that stopped, a disk that
// filled). SQLite notices only when it reads a missing page, and then names an index.
bool cutOff(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[100] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    const auto got = in.gcount();
    if (got < 16 || std::memcmp(h, "SQLite format 3", 16) != 0) return false;
    if (got < std::streamsize(sizeof h)) return true;
    std::error_code ec;
    // A hot journal may put the file right; SQLite rolls it back at the first read.
    if (fs::exists(path + "-journal", ec)) return false;
    std::uint64_t pageSize = (unsigned(h[16]) << 8) | h[17];
    if (pageSize == 1) pageSize = 65536;
    const std::uint32_t pages = bigEndian32(h + 28);
    // The page count in the header is valid only when written by the last change.
    if (pages == 0 || bigEndian32(h + 92) != bigEndian32(h + 24)) return false;
    const auto size = fs::file_size(path, ec);
    return !ec && size < pageSize * pages;
}

// SQLite's rules for the affinity of a declared type, reduced to what the layouts use.
bool declaredAs(std::string type, ColumnType want) {
    for (auto& c : type) c = char(std::toupper(static_cast<unsigned char>(c)));
    const bool integer = type.find("INT") != std::string::npos;
    const bool text = !integer && (type.find("CHAR") != std::string::npos ||
                                   type.find("CLOB") != std::string::npos ||
                                   type.find("TEXT") != std::string::npos);
    return want == ColumnType::Integer ? integer : text;
}

std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A virtual table runs its module's code on every read and write of it: only the
// program's own search index is accepted, by the exact text it was made with.
bool foreignVirtualTable(const TableDef& def, const std::string& name, const std::string& sql) {
    if (lower(sql.substr(0, 20)) != "create virtual table") return false;
    return !(def.searched() && name == kSearchTable && sql == kSearchCreate);
}

Error createError(int err, const std::string& path) {
    switch (err) {
        case EEXIST:
            return Error{FileExists, path};
        case ENOENT:
        case ENOTDIR:
            return Error{PathNotFound, path};
        case ENOSPC:
            return Error{DiskFull, path};
        default:
            return Error{AccessDenied, path + ": " + std::strerror(err)};
    }
}

}  // namespace

// While a file is being opened every wait for a lock is the recovery time: another
// station may be rebuilding its keys or committing a long change.
class OpeningScope {
public:
    explicit OpeningScope(SqliteDatabase& db) : m_db(db) { m_db.setOpening(true); }
    ~OpeningScope() { m_db.setOpening(false); }

private:
    SqliteDatabase& m_db;
};

Error SqliteFile::attach(OpenMode mode) {
    std::string uri = uriPath(fs::absolute(m_path).lexically_normal().string()) +
                      (mode == OpenMode::ReadOnlyShared ? "?mode=ro" : "?mode=rw");
    Statement st(m_db.handle(), "ATTACH DATABASE ?1 AS ?2");
    if (!st.valid()) return m_db.fail(st.prepareCode());
    st.bind(1, uri);
    st.bind(2, m_def.label);
    m_db.arm();
    int rc = st.step();
    st.reset();
    if (rc != SQLITE_DONE) return m_db.fail(rc);
    m_open = true;
    m_mode = mode;
    if (mode != OpenMode::ReadOnlyShared &&
        sqlite3_db_readonly(m_db.handle(), m_def.label.c_str()) == 1) {
        detach();
        return Error{AccessDenied, "the file can only be read"};
    }
    return {};
}

void SqliteFile::detach() {
    dropStatements();
    m_cacheBefore.reset();  // a file attached again starts with the default cache
    if (!m_open) return;
    Statement st(m_db.handle(), "DETACH DATABASE ?1");
    if (st.valid()) {
        st.bind(1, m_def.label);
        st.step();
    }
    m_open = false;
}

// The columns' declared types by lower-case name; also notes which of the layout's
// columns may hold NULL (a file another tool made), whose views then page NULL-safely,
// as no comparison with a value passes a NULL.
Error SqliteFile::readColumns(std::map<std::string, std::string>& columns) {
    columns.clear();
    m_nullable.assign(m_def.columns.size(), false);
    Error err;
    Statement st = prepare("SELECT name, type, \"notnull\" FROM pragma_table_info(?1, ?2)", err);
    if (!err.ok()) return err;
    st.bind(1, m_def.label);
    st.bind(2, m_def.label);
    m_db.arm();
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        auto text = [&](int i) {
            const unsigned char* t = sqlite3_column_text(st.get(), i);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        const std::string name = text(0);
        columns[lower(name)] = text(1);
        if (const int c = m_def.columnIndex(name); c >= 0)
            m_nullable[size_t(c)] = sqlite3_column_int(st.get(), 2) == 0;
    }
    st.reset();
    return rc == SQLITE_DONE ? Error{} : m_db.fail(rc);
}

Error SqliteFile::readVersion(int& version) {
    Error err;
    Statement st = prepare("PRAGMA " + m_schema + ".user_version", err);
    if (!err.ok()) return err;
    m_db.arm();
    int rc = st.step();
    if (rc != SQLITE_ROW) return m_db.fail(rc);
    version = sqlite3_column_int(st.get(), 0);
    return {};
}

// A file is taken by what it holds, not by how its CREATE TABLE was written: a table
// named after the label with a column of the right type for every field, whatever else
// it has. The shell, a script or another program may have written it.
Error SqliteFile::checkSchema() {
    Error err;
    Statement st = prepare("SELECT type, name, sql FROM " + m_schema + ".sqlite_master", err);
    if (!err.ok()) return err;
    m_db.arm();
    bool haveTable = false;
    std::set<std::string> indexSql;
    std::string notOurs;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        auto text = [&](int i) {
            const unsigned char* t = sqlite3_column_text(st.get(), i);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        if (text(0) == "table" && lower(text(1)) == lower(m_def.label)) haveTable = true;
        if (text(0) == "index") indexSql.insert(text(2));
        // The program makes neither: a trigger runs its own SQL on the program's writes
        // (deleting, copying elsewhere, recursing until the lock times out), and a view is
        // code another tool left to be run.
        if (text(0) == "trigger" || text(0) == "view")
            notOurs += (notOurs.empty() ? "" : ", ") + text(0) + " " + text(1);
        else if (text(0) == "table" && foreignVirtualTable(m_def, text(1), text(2)))
            notOurs += (notOurs.empty() ? "" : ", ") + std::string("virtual table ") + text(1);
    }
    st.reset();
    if (rc != SQLITE_DONE) return m_db.fail(rc);
    if (!haveTable) {
        std::error_code ec;
        if (fs::file_size(m_path, ec) == 0 && !ec) return Error{FileEmpty, m_path};
        return Error{NotADataFile, "no table " + m_def.label};
    }
    if (!notOurs.empty()) return Error{ObjectsNotOurs, notOurs};

    int version = 0;
    if (Error e = readVersion(version); !e.ok()) return e;
    if (version > m_def.schemaVersion)
        return Error{NewerVersion, "layout version " + std::to_string(version) +
                                       ", this program knows up to " +
                                       std::to_string(m_def.schemaVersion)};

    std::map<std::string, std::string> columns;
    if (Error e = readColumns(columns); !e.ok()) return e;
    // The columns of a later layout than the file's that it lacks: the upgrade adds them,
    // and a file only read reads them as empty. The first layout's are never lacking.
    std::vector<bool> absent(m_def.columns.size(), false);
    for (size_t i = 0; i < m_def.columns.size(); ++i) {
        const auto& c = m_def.columns[i];
        auto it = columns.find(lower(c.name));
        if (it == columns.end() && c.since > 1 && c.since > version) {
            absent[i] = true;
            continue;
        }
        if (it == columns.end()) return Error{NotADataFile, "no column " + c.name};
        if (!declaredAs(it->second, c.type))
            return Error{NotADataFile, "column " + c.name + " is of type " + it->second};
    }
    Statement rowids = prepare("SELECT rowid FROM " + qualifiedTable() + " LIMIT 0", err);
    if (!err.ok()) return Error{NotADataFile, "a table without row numbers"};

    bool hidden = columns.count("_version") > 0;
    bool folds = true;
    for (const auto& f : buildTableSql(m_def).foldNames)
        folds = folds && columns.count(lower(f.substr(1, f.size() - 2)));
    if (m_mode != OpenMode::ReadOnlyShared &&
        (!hidden || !folds || version < m_def.schemaVersion)) {
        if (Error e = upgrade(); !e.ok()) return e;
        hidden = folds = true;
        absent.assign(absent.size(), false);
        // The upgrade may have made keys again.
        indexSql.clear();
        Statement again =
            prepare("SELECT sql FROM " + m_schema + ".sqlite_master WHERE type = 'index'", err);
        if (!err.ok()) return err;
        while (again.step() == SQLITE_ROW)
            if (const auto* t = sqlite3_column_text(again.get(), 0))
                indexSql.insert(reinterpret_cast<const char*>(t));
    }
    // A file only read needs no hidden columns: every record reads as version 0, and
    // its keys are read on the columns.
    m_sql = buildTableSql(m_def, hidden, folds, absent);
    if (m_mode != OpenMode::ReadOnlyShared)
        if (Error e = refreshMissingFolds(); !e.ok()) return e;
    if (Error e = probeNullFolds(); !e.ok()) return e;
    for (const auto& k : m_sql.keys) {
        // A key over a column the file lacks comes with the column, at the upgrade.
        const bool lacking = std::any_of(k.columns.begin(), k.columns.end(),
                                         [&](int c) { return absent[size_t(c)]; });
        if (!lacking && !indexSql.count(k.createIndex)) return Error{KeysMustBeRebuilt, {}};
    }
    Error search = checkSearch();
    // A file only read is searched as its index stands; it cannot be rebuilt here.
    if (search.code == SearchMustBeRebuilt && m_mode == OpenMode::ReadOnlyShared) return {};
    return search;
}

// Brings a file opened for writing up to this program's layout version, one step per
// version, and adds the program's hidden columns where they are missing (a file that
// another tool wrote). Under the file's write lock, so that two stations opening the
// same old file upgrade it once.
Error SqliteFile::upgrade() {
    if (int rc = m_db.exec("SAVEPOINT upgrade"); rc != SQLITE_OK) return m_db.fail(rc);
    auto undo = [this](Error e) {
        m_db.exec("ROLLBACK TO upgrade; RELEASE upgrade;");
        return e;
    };
    m_db.arm();
    if (Error e = lockForWriting(); !e.ok()) return undo(e);
    int version = 0;
    std::map<std::string, std::string> columns;
    if (Error e = readVersion(version); !e.ok()) return undo(e);
    if (Error e = readColumns(columns); !e.ok()) return undo(e);
    std::vector<std::string> steps;
    if (!columns.count("_version"))
        steps.push_back("ALTER TABLE " + qualifiedTable() +
                        " ADD COLUMN _version INTEGER NOT NULL DEFAULT 0");
    const TableSql full = buildTableSql(m_def);
    for (const auto& f : full.foldNames)
        if (!columns.count(lower(f.substr(1, f.size() - 2))))
            steps.push_back("ALTER TABLE " + qualifiedTable() + " ADD COLUMN " + f + " TEXT");
    bool refold = false;
    // The columns a later version added, with the keys over them (empty, so made at once).
    std::vector<bool> added(m_def.columns.size(), false);
    for (const LayoutStepTo& to : layoutSteps(version, m_def.schemaVersion)) {
        switch (to.step) {
            case LayoutStep::FoldedKeys:  // the keys hold their texts folded (the columns above)
                refold = true;
                break;
            case LayoutStep::AddedColumns:
                for (size_t i = 0; i < m_def.columns.size(); ++i)
                    if (m_def.columns[i].since == to.version &&
                        !columns.count(lower(m_def.columns[i].name))) {
                        steps.push_back("ALTER TABLE " + qualifiedTable() + " ADD COLUMN " +
                                        columnDefinition(m_def, int(i)));
                        added[i] = true;
                    }
                break;
        }
    }
    for (const auto& sql : steps) {
        m_db.arm();
        if (int rc = m_db.exec(sql); rc != SQLITE_OK) return undo(m_db.fail(rc));
    }
    // Filled before the keys are made on them, which is cheaper than keeping them up to date.
    m_sql = full;
    for (size_t i = 0; i < full.keys.size(); ++i) {
        const auto& ks = full.keys[i];
        if (std::none_of(ks.columns.begin(), ks.columns.end(),
                         [&](int c) { return added[size_t(c)]; }))
            continue;
        const std::string head = m_def.keys[i].unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
        m_db.arm();
        if (int rc = m_db.exec(head + m_schema + "." + ks.createIndex.substr(head.size()));
            rc != SQLITE_OK)
            return undo(m_db.fail(rc));
    }
    m_db.arm(std::chrono::seconds(30));
    if (Error e = refreshFolds(true); !e.ok()) return undo(e);
    if (refold) {
        // The keys this file has, made again on the folds; one it lacks stays missing, to
        // be built by rebuildKeys as before.
        std::set<std::string> present;
        {
            Error err;
            Statement st = prepare(
                "SELECT lower(name) FROM " + m_schema + ".sqlite_master WHERE type = 'index'", err);
            if (!err.ok()) return undo(err);
            while (st.step() == SQLITE_ROW)
                present.insert(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        }
        for (size_t i = 0; i < full.keys.size(); ++i) {
            if (!present.count(lower(m_def.keys[i].indexName()))) continue;
            const auto& ks = full.keys[i];
            if (m_def.keys[i].unique && std::count(ks.folded.begin(), ks.folded.end(), true)) {
                // Texts the old keys took as two, equal once folded: the later ones keep
                // no folds (refreshFolds), so that the key can be made and nothing is lost.
                std::string where = ks.condition.empty() ? "1" : ks.condition, names, set;
                for (size_t p = 0; p < ks.names.size(); ++p) {
                    where += " AND " + ks.names[p] + " IS NOT NULL";
                    names += (p ? ", " : "") + ks.names[p];
                }
                for (size_t p = 0; p < ks.names.size(); ++p)
                    if (ks.folded[p]) set += (set.empty() ? "" : ", ") + ks.names[p] + " = NULL";
                m_db.arm(std::chrono::seconds(30));
                if (int rc =
                        m_db.exec("UPDATE " + qualifiedTable() + " SET " + set + " WHERE " + where +
                                  " AND rowid NOT IN (SELECT min(rowid) FROM " + qualifiedTable() +
                                  " WHERE " + where + " GROUP BY " + names + ")");
                    rc != SQLITE_OK)
                    return undo(m_db.fail(rc));
            }
            const auto& sql = ks.createIndex;
            const std::string head =
                m_def.keys[i].unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
            m_db.arm(std::chrono::seconds(30));
            if (int rc = m_db.exec("DROP INDEX " + m_schema + "." +
                                   quoteIdentifier(m_def.keys[i].indexName()) + "; " + head +
                                   m_schema + "." + sql.substr(head.size()));
                rc != SQLITE_OK)
                return undo(m_db.fail(rc));
        }
    }
    m_db.arm();
    if (int rc = m_db.exec("PRAGMA " + m_schema + ".user_version = " +
                           std::to_string(std::max(version, m_def.schemaVersion)));
        rc != SQLITE_OK)
        return undo(m_db.fail(rc));
    // The upgrade is one commit of the file: a search index in step with the file before
    // stays so (its stamp counts the file's commits).
    if (m_def.searched()) {
        Error err;
        Statement st = prepare(
            "SELECT 1 FROM " + m_schema + ".sqlite_master WHERE type = 'table' AND name = ?1", err);
        if (!err.ok()) return undo(err);
        st.bind(1, Value{std::string(kSearchState)});
        const bool stamped = st.step() == SQLITE_ROW;
        st.reset();
        if (stamped) {
            m_db.arm();
            if (int rc = m_db.exec("UPDATE " + m_schema + "." + quoteIdentifier(kSearchState) +
                                   " SET commits = commits + 1");
                rc != SQLITE_OK)
                return undo(m_db.fail(rc));
        }
    }
    m_lock.reset();
    if (int rc = m_db.exec("RELEASE upgrade"); rc != SQLITE_OK) return undo(m_db.fail(rc));
    return {};
}

// What lies at the file's name, and at its journal's, before SQLite is given it: SQLite
// answers "unable to open" for all of them, which would read as a missing file to create.
Error SqliteFile::checkPlace() const {
    std::error_code ec;
    const fs::file_status at = fs::symlink_status(m_path, ec);
    if (fs::is_symlink(at) && !fs::exists(m_path, ec))
        return Error{UnsafeLink, m_path + " is a link to a file that is not there"};
    if (!fs::exists(at)) return Error{FileNotFound, m_path};
    if (fs::is_directory(m_path, ec)) return Error{NotAFile, m_path + " is a folder"};
    if (!fs::is_regular_file(m_path, ec)) return Error{NotAFile, m_path + " is not a file"};
    // SQLite opens a journal without following a link and refuses one, but a journal is
    // this program's own and always a file: a link in its place was put there to send
    // the file's old pages elsewhere, or to have them read back from elsewhere.
    const std::string journal = m_path + "-journal";
    const fs::file_status j = fs::symlink_status(journal, ec);
    if (fs::is_symlink(j)) return Error{UnsafeLink, journal + " is a link, not a journal"};
    if (fs::exists(j) && !fs::is_regular_file(j))
        return Error{NotAFile, journal + " is not a file"};
    return {};
}

Error SqliteFile::open(OpenMode mode) {
    if (m_open) return Error{FileAlreadyOpen, {}};
    if (Error e = checkPlace(); !e.ok()) return e;
    if (mode != OpenMode::ReadOnlyShared && !writable(m_path)) return Error{AccessDenied, m_path};
    OpeningScope opening(m_db);
    // A station that cannot link a new file into place makes it empty under its final
    // name, then locks and fills it; reading the schema below waits for that lock. Only
    // the moment before it takes the lock is waited for here: an empty file that stays
    // empty and unlocked is refused as empty.
    std::error_code ec;
    const auto until = std::chrono::steady_clock::now() + kEmptyFileGrace;
    while (fs::file_size(m_path, ec) == 0 && !ec && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (cutOff(m_path)) return Error{FileDamaged, "the file is shorter than its header says"};
    Error e = attach(mode);
    if (!e.ok()) return e;
    e = checkSchema();
    if (!e.ok() && e.code != KeysMustBeRebuilt && e.code != SearchMustBeRebuilt) {
        detach();
        return e;
    }
    if (mode != OpenMode::ReadOnlyShared) {
        // Rollback journal: atomic over attached files, and safe on a network share.
        m_db.exec("PRAGMA " + m_schema + ".journal_mode=DELETE");
        m_db.exec("PRAGMA " + m_schema + ".synchronous=FULL");
    }
    changedElsewhere();  // where the file stands as opened, for the first look to compare
    // The file stays open when its keys or its search index must be rebuilt, so that
    // rebuildKeys or rebuildSearch can run.
    return e;
}

// Fills a new, empty file with the layout, holding it locked while it is incomplete.
Error SqliteFile::buildEmpty(const std::string& path) const {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    Error e;
    if (rc != SQLITE_OK) {
        e = Error{mapResultCode(rc), db ? sqlite3_errmsg(db) : path};
        sqlite3_close(db);
        return e;
    }
    std::string script = m_sql.createTable + ";";
    for (const auto& k : m_sql.keys) script += k.createIndex + ";";
    rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    std::uint32_t counter = 0;
    if (rc == SQLITE_OK && m_def.searched()) {
        // Made with its (empty) index, stamped as in step with the commit below.
        if (Error c = sqlite::readChangeCounter(db, "main", counter); !c.ok()) {
            sqlite3_close(db);
            return c;
        }
        script += std::string(kSearchCreate) + ";" + kSearchStateCreate + ";" + "INSERT INTO \"" +
                  kSearchState + "\"(base, commits) VALUES (" +
                  std::to_string(std::uint64_t(std::uint32_t(counter + 1))) + ", 0);";
    }
    script += "PRAGMA user_version=" + std::to_string(m_def.schemaVersion) + "; COMMIT;";
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) e = Error{mapResultCode(rc), sqlite3_errmsg(db)};
    sqlite3_close(db);
    return e;
}

Error SqliteFile::create() {
    if (m_open) return Error{FileAlreadyOpen, {}};
    std::error_code ec;
    if (fs::exists(m_path, ec)) return Error{FileExists, m_path};
    // Built under a name of its own, then linked into place: another station never sees
    // a half-made file, and a link never replaces one that appeared meanwhile.
    const std::string tmp = m_path + ".new-" + std::to_string(os::processId()) + "-" +
                            std::to_string(reinterpret_cast<std::uintptr_t>(this) & 0xffffff);
    if (int err = os::createNew(tmp)) return createError(err, m_path);
    Error e = buildEmpty(tmp);
    int err = e.ok() ? os::linkNew(tmp, m_path) : 0;
    os::removeFile(tmp);
    if (e.code == DiskFull) e.detail = m_path;  // the file it is, not the engine's words
    if (!e.ok()) return e;
    if (err == 0) return {};
    if (!os::noHardLinks(err)) return createError(err, m_path);
    // No hard links here (many network shares): the final name, made only if it is not
    // there, and filled under a lock that a station opening it waits for.
    if (int err2 = os::createNew(m_path)) return createError(err2, m_path);
    e = buildEmpty(m_path);
    if (!e.ok()) os::removeFile(m_path);  // ours: made empty a moment ago
    if (e.code == DiskFull) e.detail = m_path;
    return e;
}

void SqliteFile::close() { detach(); }

Error SqliteFile::dropForeignObjects() {
    if (m_open) return Error{FileAlreadyOpen, {}};
    if (Error e = checkPlace(); !e.ok()) return e;
    OpeningScope opening(m_db);
    if (Error e = attach(OpenMode::ReadWriteShared); !e.ok()) return e;
    Error e;
    std::vector<std::pair<std::string, std::string>> objects;  // type, name
    {
        Statement st = prepare("SELECT type, name, sql FROM " + m_schema +
                                   ".sqlite_master WHERE type IN ('trigger', 'view', 'table')",
                               e);
        int rc = SQLITE_DONE;
        auto text = [&](int i) {
            const unsigned char* t = sqlite3_column_text(st.get(), i);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        while (e.ok() && (rc = st.step()) == SQLITE_ROW)
            if (text(0) != "table" || foreignVirtualTable(m_def, text(1), text(2)))
                objects.emplace_back(text(0), text(1));
        st.reset();
        if (e.ok() && rc != SQLITE_DONE) e = m_db.fail(rc);
    }
    if (e.ok() && !objects.empty()) {
        // All or none, under the file's write lock, which the first DROP takes. A name
        // cannot be bound: it is the file's own, quoted as an identifier.
        std::string script = "SAVEPOINT dropping;";
        for (const auto& [type, name] : objects)
            script += std::string(type == "view"    ? "DROP VIEW IF EXISTS "
                                  : type == "table" ? "DROP TABLE IF EXISTS "
                                                    : "DROP TRIGGER IF EXISTS ") +
                      m_schema + "." + quoteIdentifier(name) + ";";
        script += "RELEASE dropping;";
        m_db.arm();
        if (int rc = m_db.exec(script); rc != SQLITE_OK) {
            e = m_db.fail(rc);
            m_db.exec("ROLLBACK TO dropping; RELEASE dropping;");
        }
    }
    detach();
    return e;
}

Error SqliteFile::lockForWriting() {
    Error e;
    // A write that changes nothing still takes the file's write lock.
    Statement& st = cached(
        m_lock, [&] { return "DELETE FROM " + qualifiedTable() + " WHERE 0"; }, e);
    if (!e.ok()) return e;
    StatementUse use(st);
    int rc = st.step();
    return rc == SQLITE_DONE ? Error{} : m_db.fail(rc);
}
Error SqliteFile::rebuildKeys() {
    if (!m_open) return Error{FileNotOpen, {}};
    if (m_mode == OpenMode::ReadOnlyShared) return Error{AccessDenied, {}};
    dropStatements();
    // Every fold made again too: what the shell changed in a text is seen only here.
    m_db.arm(std::chrono::seconds(30));
    if (Error e = refreshFolds(); !e.ok()) return e;
    std::string script = "SAVEPOINT rebuild;";
    for (size_t i = 0; i < m_sql.keys.size(); ++i) {
        script += "DROP INDEX IF EXISTS " + m_schema + "." +
                  quoteIdentifier(m_def.keys[i].indexName()) + ";";
        const auto& sql = m_sql.keys[i].createIndex;
        std::string head = m_def.keys[i].unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
        script += head + m_schema + "." + sql.substr(head.size()) + ";";
    }
    script += "RELEASE rebuild;";
    m_db.arm(std::chrono::seconds(30));
    int rc = m_db.exec(script);
    if (rc != SQLITE_OK) {
        Error e = m_db.fail(rc);
        m_db.exec("ROLLBACK TO rebuild; RELEASE rebuild;");
        return e;
    }
    return {};
}
Error SqliteFile::driverString(std::string_view s) {
    std::string upper(s);
    for (auto& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper.rfind("RECOVER=", 0) == 0) {
        int seconds = std::atoi(upper.c_str() + 8);
        // A stopped station's locks vanish with its process here; the number only
        // bounds how long a call waits for a live one.
        // It is the wait of an open, not of every call.
        if (seconds > 0) m_db.setRecoverWait(std::chrono::seconds(std::min(seconds, 10)));
        return {};
    }
    if (upper.rfind("QUICKSCAN=", 0) == 0) {
        m_readAhead = upper.substr(10) == "ON" ? 500 : 50;
        return {};
    }
    if (upper.rfind("CACHE=", 0) == 0) {
        // The page cache of this file on the station's connection, in KiB; "CACHE=OFF"
        // gives back the size it had before. Bulk work that rewrites keys spread over a
        // large file needs them in memory, or every batch reads them from disk again.
        if (!m_open) return Error{FileNotOpen, std::string(s)};
        const std::string value = upper.substr(6);
        std::int64_t pragma = 0;
        if (value == "OFF") {
            if (!m_cacheBefore) return {};
            pragma = *m_cacheBefore;
            m_cacheBefore.reset();
        } else {
            char* end = nullptr;
            const long long kib = std::strtoll(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || kib <= 0)
                return Error{FunctionNotSupported, std::string(s)};
            if (!m_cacheBefore) {
                Error e;
                Statement now = prepare("PRAGMA " + m_schema + ".cache_size", e);
                if (!e.ok()) return e;
                if (now.step() != SQLITE_ROW) return m_db.fail(sqlite3_errcode(m_db.handle()));
                m_cacheBefore = sqlite3_column_int64(now.get(), 0);
            }
            pragma = -kib;  // negative: KiB rather than pages
        }
        if (m_db.exec("PRAGMA " + m_schema + ".cache_size=" + std::to_string(pragma)) != SQLITE_OK)
            return m_db.fail(sqlite3_errcode(m_db.handle()));
        return {};
    }
    return Error{FunctionNotSupported, std::string(s)};
}

}  // namespace vx::storage::sqlite
