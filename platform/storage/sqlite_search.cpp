// The search index of a data file: its entries, kept in step by every write, checked
// at open and built again when another tool changed the file.
#include "sqlite_search.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <set>

#include "os_files.h"
#include "platform/runtime/text_fold.h"
#include "sqlite_database.h"
#include "sqlite_file.h"

namespace vx::storage::sqlite {

namespace {
// Longer runs of digits are not phone numbers; their endings would only fill the index.
constexpr size_t kMaxDigits = 20;
constexpr int kRebuildBatch = 2000;

Error notReadyError() {
    return Error{SearchMustBeRebuilt,
                 "the search index is not ready: it is being built, or its build was stopped "
                 "(it is built again when the file is next opened)"};
}

std::string quotedTerm(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}
}  // namespace

bool isSearchTable(const std::string& name) {
    return name == kSearchTable || name.rfind(std::string(kSearchTable) + "_", 0) == 0;
}

std::string searchWords(const TableDef& def, const Record& rec) {
    std::string out;
    for (size_t i = 0; i < def.columns.size(); ++i) {
        if (def.columns[i].search == Search::None) continue;
        const Value& v = rec.values[i];
        if (const auto* n = std::get_if<std::int64_t>(&v)) {
            if (*n != 0) out += std::to_string(*n) + "\n";
        } else if (!std::get<std::string>(v).empty()) {
            out += runtime::foldCaseAndAccents(std::get<std::string>(v)) + "\n";
        }
    }
    return out;
}

std::string searchDigits(const TableDef& def, const Record& rec) {
    std::string out;
    for (size_t i = 0; i < def.columns.size(); ++i) {
        if (def.columns[i].search != Search::Phone) continue;
        const auto* s = std::get_if<std::string>(&rec.values[i]);
        if (!s) continue;
        std::string digits;
        for (char c : *s)
            if (c >= '0' && c <= '9' && digits.size() < kMaxDigits) digits += c;
        // Every ending of two digits or more: "0187" is a prefix of one of them.
        for (size_t from = 0; from + 2 <= digits.size(); ++from) out += digits.substr(from) + " ";
    }
    return out;
}

std::string searchMatch(const SearchQuery& query, bool beginnings) {
    std::string words;
    for (const auto& w : query.words) {
        if (w.empty()) continue;
        // A whole word counts twice in the ranking: once as itself, once as a beginning.
        const std::string t = quotedTerm(runtime::foldCaseAndAccents(w));
        words += std::string(words.empty() ? "" : " AND ") +
                 (beginnings ? "(" + t + " OR " + t + "*)" : t);
    }
    std::string digits;
    for (char c : query.digits)
        if (c >= '0' && c <= '9') digits += c;
    std::string out;
    if (!words.empty()) out = "(words : (" + words + "))";
    if (!digits.empty())
        out += std::string(out.empty() ? "" : " OR ") + "(digits : " + quotedTerm(digits) + "*)";
    return out;
}

// The file change counter in the header: SQLite adds one at every transaction that
// changes the file, whoever makes it. Read through the engine's own handle of the file,
// under the lock of the read or write running: a second handle of our own would drop
// the process's locks on the file when closed.
Error readChangeCounter(sqlite3* db, const char* schema, std::uint32_t& counter) {
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
        !f->pMethods)
        return Error{DriverError, "the file's handle cannot be read"};
    unsigned char b[4] = {};
    // A file of no bytes yet reads short, as zeros: its counter is 0.
    const int rc = f->pMethods->xRead(f, b, 4, 24);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return Error{DiskError, "the file's header cannot be read"};
    counter =
        std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    return {};
}

Error SqliteFile::readChangeCounter(std::uint32_t& counter) {
    return sqlite::readChangeCounter(m_db.handle(), m_def.label.c_str(), counter);
}

// The stamp: `base` is the counter the index was built at, `commits` the transactions
// of this program that changed the file since, each of which bumped it. A change by any
// other writer moves the counter without the stamp.
Error SqliteFile::checkSearch() {
    m_indexed = false;
    if (!m_def.searched()) return {};
    Error e;
    int found = 0;
    {
        Statement st = prepare("SELECT name, sql FROM " + m_schema +
                                   ".sqlite_master WHERE type = 'table' AND name IN (?1, ?2)",
                               e);
        if (!e.ok()) return e;
        st.bind(1, Value{std::string(kSearchTable)});
        st.bind(2, Value{std::string(kSearchState)});
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
            const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
            if (name && std::string(name) == kSearchTable && sql &&
                std::string(sql) == kSearchCreate)
                found |= 1;
            if (name && std::string(name) == kSearchState) found |= 2;
        }
        st.reset();
        if (rc != SQLITE_DONE) return m_db.fail(rc);
    }
    if (found & 1) m_indexed = true;
    if (found != 3) return Error{SearchMustBeRebuilt, "no search index"};

    return checkStamp();
}

// Whether the stamp says the index saw the file's last change: the stamp and the
// counter under one read lock, so that no commit falls between.
Error SqliteFile::checkStamp() {
    m_searchReady = false;
    const bool own = !m_db.inTransaction() && sqlite3_get_autocommit(m_db.handle());
    if (own && m_db.exec("SAVEPOINT stamp") != SQLITE_OK)
        return m_db.fail(sqlite3_errcode(m_db.handle()));
    std::int64_t base = -1, commits = 0;
    std::uint32_t counter = 0;
    Error e = readStamp(base, commits);
    // The read above holds the file's shared lock until the savepoint ends.
    if (e.ok() && base >= 0) e = readChangeCounter(counter);
    if (own) m_db.exec("RELEASE stamp");
    if (!e.ok()) return e;
    if (base < 0) return notReadyError();
    if (std::uint32_t(base + commits) != counter)
        return Error{SearchMustBeRebuilt, "the file was changed without its search index"};
    m_searchReady = true;
    return {};
}

std::uint64_t SqliteFile::searchedColumns() const {
    std::uint64_t mask = 0;
    for (size_t i = 0; i < m_def.columns.size(); ++i)
        if (m_def.columns[i].search != Search::None) mask |= std::uint64_t(1) << i;
    return mask;
}

// Outside a transaction the write and its entry are one of their own, a savepoint. Inside
// one there is no savepoint a write: FTS5 writes out the entries it holds at every
// savepoint and release (a segment of the index for each record, and the merges those
// call for), which made a batch of adds six times as long as without the index. There
// the stamp is bumped before the first write, and an entry that cannot be written ends
// the whole transaction (endIndexed), so that no record is committed without its entry.
Error SqliteFile::beginIndexed(bool& scoped) {
    scoped = false;
    if (!indexing()) return {};
    if (m_db.inTransaction()) {
        const std::uint64_t serial = m_db.transactionSerial();
        if (m_stampedIn != serial) {
            if (Error e = bumpStamp(); !e.ok()) return e;
            m_stampedIn = serial;
        }
        scoped = true;
        return {};
    }
    m_db.arm();
    if (int rc = m_db.exec("SAVEPOINT indexed"); rc != SQLITE_OK) return m_db.fail(rc);
    scoped = true;
    return {};
}

Error SqliteFile::bumpStamp() {
    Error e;
    Statement& st = cached(
        m_searchStamp,
        [&] {
            return "UPDATE " + m_schema + "." + quoteIdentifier(kSearchState) +
                   " SET commits = commits + 1";
        },
        e);
    if (!e.ok()) return e;
    StatementUse use(st);
    return runWrite(st);
}

Error SqliteFile::endIndexed(bool scoped, Error result, bool written) {
    if (!scoped) return result;
    if (m_db.inTransaction()) {
        // The record was written but not its entry: neither may be committed.
        if (!result.ok() && written) m_db.abandon(result);
        return result;
    }
    if (result.ok()) result = bumpStamp();
    if (result.ok()) {
        m_db.arm();
        if (int rc = m_db.exec("RELEASE indexed"); rc != SQLITE_OK) {
            result = m_db.fail(rc);
        } else {
            return result;
        }
    }
    // The record's write is undone with its entry; the savepoint was the transaction, and
    // ends with it (a commit refused as busy leaves it open).
    m_db.exec("ROLLBACK TO indexed; RELEASE indexed;");
    if (!sqlite3_get_autocommit(m_db.handle())) m_db.exec("ROLLBACK");
    return result;
}

Error SqliteFile::indexRecord(Position position, const Record* rec) {
    if (!rec) return writeEntry(position, nullptr, nullptr);
    const std::string words = searchWords(m_def, *rec), digits = searchDigits(m_def, *rec);
    return writeEntry(position, &words, &digits);
}

Error SqliteFile::writeEntry(Position position, const std::string* words,
                             const std::string* digits) {
    Error e;
    {
        Statement& del = cached(
            m_searchDelete,
            [&] {
                return "DELETE FROM " + m_schema + "." + quoteIdentifier(kSearchTable) +
                       " WHERE rowid = ?";
            },
            e);
        if (!e.ok()) return e;
        StatementUse use(del);
        del.bind(1, Value{std::int64_t(position)});
        if (e = runWrite(del); !e.ok()) return e;
    }
    if (!words) return {};
    Statement& ins = cached(
        m_searchInsert,
        [&] {
            return "INSERT INTO " + m_schema + "." + quoteIdentifier(kSearchTable) +
                   "(rowid, words, digits) VALUES (?, ?, ?)";
        },
        e);
    if (!e.ok()) return e;
    StatementUse use(ins);
    ins.bind(1, Value{std::int64_t(position)});
    ins.bind(2, Value{*words});
    ins.bind(3, Value{*digits});
    return runWrite(ins);
}

// The entries of the records in (after, upto], read again as they are now stored.
Error SqliteFile::indexRange(Position after, Position upto) {
    Error e;
    Statement st = prepare("SELECT " + m_sql.selectList + " FROM " + qualifiedTable() +
                               " WHERE rowid > ? AND rowid <= ? ORDER BY rowid",
                           e);
    if (!e.ok()) return e;
    st.bind(1, Value{std::int64_t(after)});
    st.bind(2, Value{std::int64_t(upto)});
    std::vector<Record> rows;
    Record r;
    int rc;
    m_db.arm();
    while ((rc = st.step()) == SQLITE_ROW) {
        readRow(st.get(), r, true);
        rows.push_back(r);
    }
    st.reset();
    if (rc != SQLITE_DONE) return m_db.fail(rc);
    for (const auto& row : rows)
        if (e = indexRecord(row.position, &row); !e.ok()) return e;
    return {};
}

// One step of a rebuild: a transaction of its own under the file's write lock.
Error SqliteFile::searchStep(const std::function<Error()>& work) {
    // Back-to-back steps would leave the lock free only for the moment between them, which
    // a waiting station seldom hits: the pause its own transactions make.
    m_db.leaveLockFree();
    if (int rc = m_db.exec("SAVEPOINT rebuild_search"); rc != SQLITE_OK) return m_db.fail(rc);
    // A step waits for a purge's or an import's batch at another station, as those wait
    // for it.
    m_db.arm(std::chrono::seconds(30));
    Error e = lockForWriting();
    if (e.ok()) e = work();
    if (e.ok()) {
        m_db.arm(std::chrono::seconds(30));
        if (int rc = m_db.exec("RELEASE rebuild_search"); rc == SQLITE_OK) return {};
        e = m_db.fail(sqlite3_errcode(m_db.handle()));
    }
    m_db.exec("ROLLBACK TO rebuild_search; RELEASE rebuild_search;");
    if (!m_db.inTransaction() && !sqlite3_get_autocommit(m_db.handle())) m_db.exec("ROLLBACK");
    return e;
}

// The stamp as it stands, read in the running transaction.
Error SqliteFile::readStamp(std::int64_t& base, std::int64_t& commits) {
    Error e;
    Statement st =
        prepare("SELECT base, commits FROM " + m_schema + "." + quoteIdentifier(kSearchState), e);
    if (!e.ok()) return e;
    base = std::numeric_limits<std::int64_t>::min();
    commits = 0;
    m_db.arm();
    const int rc = st.step();
    if (rc == SQLITE_ROW) {
        base = sqlite3_column_int64(st.get(), 0);
        commits = sqlite3_column_int64(st.get(), 1);
    }
    st.reset();
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? Error{} : m_db.fail(rc);
}

// The rebuild runs in steps of kRebuildBatch records, each a transaction of its own, so
// that other stations save between them (a step holds the lock for a tenth of a second
// where the whole file took 44 s at 1,000,000 contacts). While it runs, the stamp's base
// is this build's mark, -1 - the counter the index was emptied at: every station reads
// the index as not ready, and every station of this program still keeps the entries of
// the records it writes in step and counts its commits (a step rewrites an entry whole,
// so a record written before the rebuild reaches it is indexed as it is then). The last
// step gives the stamp its base when every commit since the first step was counted, that
// is when no other tool wrote the file meanwhile. A rebuild stopped, cut short or
// overtaken (another station that opened the file meanwhile began one of its own, with a
// mark of its own) leaves the index not ready, and the next opening builds it again.
Error SqliteFile::rebuildSearch(const Progress& progress) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (m_mode == OpenMode::ReadOnlyShared) return Error{AccessDenied, {}};
    if (!m_def.searched()) return Error{FunctionNotSupported, "no searched columns"};
    // A build running at another station is left to finish rather than begun again: it
    // holds the lock of a file beside the stations' marks for as long as it runs, which
    // the system frees however that station ends. (A file that cannot be locked at all,
    // a folder this station may not write, builds as before.)
    const std::string building =
        (std::filesystem::path(m_db.directory()) / kStationsFolder /
         ("search-" + std::filesystem::path(m_path).filename().string() + ".building"))
            .string();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(building).parent_path(), ec);
    int lockError = 0;
    struct Held {
        long handle = -1;
        ~Held() {
            if (handle != -1) os::releaseLock(handle);
        }
    } held;
    held.handle = os::holdLock(building, "building the search index", lockError);
    if (held.handle == -1 && os::lockHeldElsewhere(building))
        return Error{SearchMustBeRebuilt,
                     "the search index is not ready: another station builds it"};
    dropStatements();
    m_indexed = false;
    m_searchReady = false;
    const std::string index = m_schema + "." + quoteIdentifier(kSearchTable);
    const std::string state = m_schema + "." + quoteIdentifier(kSearchState);
    std::int64_t mark = 0;
    Error e = searchStep([&]() -> Error {
        // Under the write lock no other commit can come: this one makes the counter one more.
        std::uint32_t counter = 0;
        if (Error r = readChangeCounter(counter); !r.ok()) return r;
        Error r0;
        const std::string create = std::string(kSearchCreate);
        const std::string createState = std::string(kSearchStateCreate);
        const std::string script = "DROP TABLE IF EXISTS " + index + "; DROP TABLE IF EXISTS " +
                                   state + ";" + create.substr(0, 21) + m_schema + "." +
                                   create.substr(21) + ";" + createState.substr(0, 13) + m_schema +
                                   "." + createState.substr(13) + ";";
        // The index's pages go to the free list as they are: overwriting them with zeros
        // (the engine's secure delete, on in many builds) trebles the time this step
        // holds the lock, for words the records themselves still hold.
        const std::string secure = "PRAGMA " + m_schema + ".secure_delete";
        Statement was = prepare(secure, r0);
        const bool wasSecure =
            r0.ok() && was.step() == SQLITE_ROW && sqlite3_column_int(was.get(), 0) != 0;
        was.reset();
        m_db.exec(secure + " = 0");
        const int dropped = m_db.exec(script);
        if (wasSecure) m_db.exec(secure + " = 1");
        if (dropped != SQLITE_OK) return m_db.fail(dropped);
        mark = -1 - std::int64_t(std::uint32_t(counter + 1));
        Error r;
        Statement st = prepare("INSERT INTO " + state + "(base, commits) VALUES (?, 0)", r);
        if (!r.ok()) return r;
        st.bind(1, Value{mark});
        return runWrite(st);
    });
    if (!e.ok()) return e;
    m_indexed = true;
    auto notReady = [](const char* why) {
        return Error{SearchMustBeRebuilt, std::string("the search index is not ready: ") + why};
    };
    // Counts this step's commit in the stamp, unless another station's build took over.
    bool overtaken = false;
    auto countStep = [&]() -> Error {
        std::int64_t base = 0, commits = 0;
        if (Error r = readStamp(base, commits); !r.ok()) return r;
        if (base != mark) {
            overtaken = true;
            return Error{SearchMustBeRebuilt, "overtaken"};
        }
        Error r;
        Statement st = prepare("UPDATE " + state + " SET commits = commits + 1", r);
        if (!r.ok()) return r;
        return runWrite(st);
    };
    const std::int64_t total = recordCount();
    std::int64_t done = 0;
    Position after = 0;
    Statement read =
        prepare("SELECT " + m_sql.selectList + " FROM " + qualifiedTable() +
                    " WHERE rowid > ? ORDER BY rowid LIMIT " + std::to_string(kRebuildBatch),
                e);
    if (!e.ok()) return e;
    std::vector<Record> rows(kRebuildBatch);
    for (size_t n = kRebuildBatch; n == size_t(kRebuildBatch);) {
        e = searchStep([&]() -> Error {
            if (Error r = countStep(); !r.ok()) return r;
            read.bind(1, Value{std::int64_t(after)});
            n = 0;
            int rc;
            m_db.arm(std::chrono::seconds(30));
            while ((rc = read.step()) == SQLITE_ROW) readRow(read.get(), rows[n++], true);
            read.reset();
            if (rc != SQLITE_DONE) return m_db.fail(rc);
            for (size_t i = 0; i < n; ++i)
                if (Error r = indexRecord(rows[i].position, &rows[i]); !r.ok()) return r;
            return {};
        });
        if (overtaken) return notReady("another station builds it");
        if (!e.ok()) return e;
        done += std::int64_t(n);
        if (n) after = rows[n - 1].position;
        if (progress && !progress(done, total)) return notReady("its build was stopped");
    }
    // The batches leave many segments; merging them in bounded steps (rather than one
    // "optimize" of the whole index under one lock) serves the reads that follow.
    for (int merges = 0; merges < 1000; ++merges) {
        int worked = 0;
        e = searchStep([&]() -> Error {
            if (Error r = countStep(); !r.ok()) return r;
            const int before = sqlite3_total_changes(m_db.handle());
            if (int rc = m_db.exec("INSERT INTO " + index + "(" + quoteIdentifier(kSearchTable) +
                                   ", rank) VALUES ('merge', 500)");
                rc != SQLITE_OK)
                return m_db.fail(rc);
            worked = sqlite3_total_changes(m_db.handle()) - before;
            return {};
        });
        if (overtaken) return notReady("another station builds it");
        if (!e.ok()) return e;
        if (worked < 2) break;
        if (progress && !progress(done, total)) return notReady("its build was stopped");
    }
    bool counted = false;
    e = searchStep([&]() -> Error {
        std::int64_t base = 0, commits = 0;
        std::uint32_t counter = 0;
        if (Error r = readStamp(base, commits); !r.ok()) return r;
        if (base != mark) {
            overtaken = true;
            return Error{SearchMustBeRebuilt, "overtaken"};
        }
        if (Error r = readChangeCounter(counter); !r.ok()) return r;
        counted = std::uint32_t(-1 - mark + commits) == counter;
        if (!counted) return {};
        // This commit is one more: counted with the others.
        Error r;
        Statement st = prepare("UPDATE " + state + " SET base = ?, commits = commits + 1", r);
        if (!r.ok()) return r;
        st.bind(1, Value{-1 - mark});
        return runWrite(st);
    });
    if (overtaken) return notReady("another station builds it");
    if (!e.ok()) return e;
    if (!counted) return notReady("another program changed the file while it was built");
    m_searchReady = true;
    return {};
}

Error SqliteFile::search(const SearchQuery& query, std::vector<Position>& found) {
    found.clear();
    if (!m_open) return Error{FileNotOpen, {}};
    if (!m_def.searched()) return Error{FunctionNotSupported, "no searched columns"};
    if (!m_indexed) return Error{SearchMustBeRebuilt, "no search index"};
    // Another station may have begun building the index again since this one looked: a
    // half-built index would answer with some of the records only. (A change another tool
    // made meanwhile is found at the next opening, as before.)
    {
        std::int64_t base = 0, commits = 0;
        if (Error e = readStamp(base, commits); !e.ok()) return e;
        if (base < 0) return notReadyError();
    }
    const std::string match = searchMatch(query);
    if (match.empty() || query.limit <= 0) return {};
    auto run = [&](const char* which, const std::string& expr, int limit, bool ranked,
                   std::vector<Position>& out) -> Error {
        Error e;
        auto& slot = m_searchQueries[which];
        if (!slot || !slot->valid())
            slot = std::make_unique<Statement>(
                prepare("SELECT rowid FROM " + m_schema + "." + quoteIdentifier(kSearchTable) +
                            " WHERE " + quoteIdentifier(kSearchTable) + " MATCH ?1" +
                            (ranked ? " ORDER BY rank" : "") + " LIMIT ?2",
                        e));
        if (!e.ok()) return e;
        Statement& st = *slot;
        StatementUse use(st);
        st.bind(1, Value{expr});
        st.bind(2, Value{std::int64_t(limit)});
        m_db.arm();
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) out.push_back(sqlite3_column_int64(st.get(), 0));
        return rc == SQLITE_DONE ? Error{} : m_db.fail(rc);
    };
    // Ranking reckons every match: cheap for a few thousand, not for a word half the file
    // holds. Past that many the whole words come first, then the beginnings, each in
    // the index's order.
    std::vector<Position> probe;
    if (Error e = run("probe", match, kRankedAtMost + 1, false, probe); !e.ok()) return e;
    if (probe.size() <= size_t(kRankedAtMost))
        return run("ranked", match, query.limit, true, found);
    SearchQuery whole = query;
    whole.digits.clear();
    std::string exact = searchMatch(whole, false);
    if (!exact.empty())
        if (Error e = run("whole", exact, query.limit, false, found); !e.ok()) return e;
    if (found.size() < size_t(query.limit)) {
        std::set<Position> have(found.begin(), found.end());
        for (Position p : probe) {
            if (found.size() == size_t(query.limit)) break;
            if (have.insert(p).second) found.push_back(p);
        }
    }
    return {};
}

}  // namespace vx::storage::sqlite
