// The search index of a data file: its entries, kept in step by every write, checked
// at open and built again when another tool changed the file.
#include "sqlite_search.h"

#include <set>

#include "platform/runtime/text_fold.h"
#include "sqlite_database.h"
#include "sqlite_file.h"

namespace vx::storage::sqlite {

namespace {
// Longer runs of digits are not phone numbers; their endings would only fill the index.
constexpr size_t kMaxDigits = 20;
constexpr int kRebuildBatch = 2000;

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

    // The stamp and the counter under one read lock, so that no commit falls between.
    const bool own = !m_db.inTransaction() && sqlite3_get_autocommit(m_db.handle());
    if (own && m_db.exec("SAVEPOINT stamp") != SQLITE_OK)
        return m_db.fail(sqlite3_errcode(m_db.handle()));
    std::int64_t base = -1, commits = 0;
    std::uint32_t counter = 0;
    {
        Statement st = prepare(
            "SELECT base, commits FROM " + m_schema + "." + quoteIdentifier(kSearchState), e);
        if (e.ok()) {
            m_db.arm();
            if (st.step() == SQLITE_ROW) {
                base = sqlite3_column_int64(st.get(), 0);
                commits = sqlite3_column_int64(st.get(), 1);
            }
            st.reset();
            // The read above holds the file's shared lock until the savepoint ends.
            if (base >= 0) e = readChangeCounter(counter);
        }
    }
    if (own) m_db.exec("RELEASE stamp");
    if (!e.ok()) return e;
    if (base < 0 || std::uint32_t(base + commits) != counter)
        return Error{SearchMustBeRebuilt, "the file was changed without its search index"};
    return {};
}

std::uint64_t SqliteFile::searchedColumns() const {
    std::uint64_t mask = 0;
    for (size_t i = 0; i < m_def.columns.size(); ++i)
        if (m_def.columns[i].search != Search::None) mask |= std::uint64_t(1) << i;
    return mask;
}

Error SqliteFile::beginIndexed(bool& scoped) {
    scoped = false;
    if (!indexing()) return {};
    m_db.arm();
    if (int rc = m_db.exec("SAVEPOINT indexed"); rc != SQLITE_OK) return m_db.fail(rc);
    scoped = true;
    return {};
}

Error SqliteFile::endIndexed(bool scoped, Error result) {
    if (!scoped) return result;
    const bool inTx = m_db.inTransaction();
    const std::uint64_t serial = m_db.transactionSerial();
    if (result.ok() && (!inTx || m_stampedIn != serial)) {
        Statement& st = cached(
            m_searchStamp,
            [&] {
                return "UPDATE " + m_schema + "." + quoteIdentifier(kSearchState) +
                       " SET commits = commits + 1";
            },
            result);
        if (result.ok()) {
            StatementUse use(st);
            result = runWrite(st);
        }
    }
    if (result.ok()) {
        m_db.arm();
        if (int rc = m_db.exec("RELEASE indexed"); rc != SQLITE_OK) {
            result = m_db.fail(rc);
        } else {
            if (inTx) m_stampedIn = serial;
            return result;
        }
    }
    // The record's write is undone with its entry; outside a transaction the savepoint
    // was the transaction, and ends with it (a commit refused as busy leaves it open).
    m_db.exec("ROLLBACK TO indexed; RELEASE indexed;");
    if (!inTx && !sqlite3_get_autocommit(m_db.handle())) m_db.exec("ROLLBACK");
    return result;
}

Error SqliteFile::indexRecord(Position position, const Record* rec) {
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
    if (!rec) return {};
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
    ins.bind(2, Value{searchWords(m_def, *rec)});
    ins.bind(3, Value{searchDigits(m_def, *rec)});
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

Error SqliteFile::rebuildSearch(const Progress& progress) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (m_mode == OpenMode::ReadOnlyShared) return Error{AccessDenied, {}};
    if (!m_def.searched()) return Error{FunctionNotSupported, "no searched columns"};
    dropStatements();
    m_indexed = false;
    if (int rc = m_db.exec("SAVEPOINT rebuild_search"); rc != SQLITE_OK) return m_db.fail(rc);
    auto undo = [this](Error e) {
        m_db.exec("ROLLBACK TO rebuild_search; RELEASE rebuild_search;");
        dropStatements();
        m_indexed = false;
        return e;
    };
    m_db.arm(std::chrono::seconds(30));
    if (Error e = lockForWriting(); !e.ok()) return undo(e);
    // Under the write lock no other commit can come: this one makes the counter one more.
    std::uint32_t counter = 0;
    if (Error e = readChangeCounter(counter); !e.ok()) return undo(e);
    const std::string index = m_schema + "." + quoteIdentifier(kSearchTable);
    const std::string state = m_schema + "." + quoteIdentifier(kSearchState);
    const std::string create = std::string(kSearchCreate);
    const std::string createState = std::string(kSearchStateCreate);
    const std::string script = "DROP TABLE IF EXISTS " + index + "; DROP TABLE IF EXISTS " + state +
                               ";" + create.substr(0, 21) + m_schema + "." + create.substr(21) +
                               ";" + createState.substr(0, 13) + m_schema + "." +
                               createState.substr(13) + ";";
    if (int rc = m_db.exec(script); rc != SQLITE_OK) return undo(m_db.fail(rc));
    m_indexed = true;
    const std::int64_t total = recordCount();
    std::int64_t done = 0;
    Position after = 0;
    Error e;
    Statement read =
        prepare("SELECT " + m_sql.selectList + " FROM " + qualifiedTable() +
                    " WHERE rowid > ? ORDER BY rowid LIMIT " + std::to_string(kRebuildBatch),
                e);
    if (!e.ok()) return undo(e);
    std::vector<Record> rows(kRebuildBatch);
    for (;;) {
        read.bind(1, Value{std::int64_t(after)});
        size_t n = 0;
        int rc;
        while ((rc = read.step()) == SQLITE_ROW) readRow(read.get(), rows[n++], true);
        read.reset();
        if (rc != SQLITE_DONE) return undo(m_db.fail(rc));
        for (size_t i = 0; i < n; ++i)
            if (e = indexRecord(rows[i].position, &rows[i]); !e.ok()) return undo(e);
        done += std::int64_t(n);
        if (n) after = rows[n - 1].position;
        if (progress && !progress(done, total))
            return undo(Error{FunctionNotSupported, "the rebuild was stopped"});
        if (n < size_t(kRebuildBatch)) break;
    }
    {
        Statement st = prepare("INSERT INTO " + state + "(base, commits) VALUES (?, 0)", e);
        if (!e.ok()) return undo(e);
        st.bind(1, Value{std::int64_t(std::uint32_t(counter + 1))});
        if (e = runWrite(st); !e.ok()) return undo(e);
    }
    // "optimize" merges the segments the batches left, for the reads that follow.
    if (int rc = m_db.exec("INSERT INTO " + index + "(" + quoteIdentifier(kSearchTable) +
                           ") VALUES ('optimize')");
        rc != SQLITE_OK)
        return undo(m_db.fail(rc));
    if (int rc = m_db.exec("RELEASE rebuild_search"); rc != SQLITE_OK) return undo(m_db.fail(rc));
    return {};
}

Error SqliteFile::search(const SearchQuery& query, std::vector<Position>& found) {
    found.clear();
    if (!m_open) return Error{FileNotOpen, {}};
    if (!m_def.searched()) return Error{FunctionNotSupported, "no searched columns"};
    if (!m_indexed) return Error{SearchMustBeRebuilt, "no search index"};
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
