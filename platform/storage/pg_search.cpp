// The server driver's search index: the entries every write keeps in step, the check at
// open, the rebuild, and the query.
#include "pg_search.h"

#include <QString>
#include <algorithm>
#include <set>

#include "pg_database.h"
#include "pg_file.h"
#include "platform/runtime/text_fold.h"

namespace vx::storage::pg {

namespace {
// As the files' index: longer runs of digits are not phone numbers.
constexpr size_t kMaxDigits = 20;
// The number of rows rebuildSearch() reads and writes back per round trip. A batch that comes back
// shorter than this also tells its loop that the table has ended.
constexpr int kRebuildBatch = 2000;
// A query matching more records than this is not ranked: its whole words come first.
constexpr int kRankedAtMost = 2000;

// Judges one UTF-16 unit at a time, so a character stored as a surrogate pair counts as a
// separator. Marks belong to the word, so a combining accent left in the text does not cut it in
// two.
bool wordChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c.category() == QChar::Other_PrivateUse;
}

// Backslash is LIKE's escape character in PostgreSQL unless a statement names another, so a % or _
// in the text matches only itself: a_b becomes a\_b.
std::string likeEscaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '%' || c == '_') out += '\\';
        out += c;
    }
    return out;
}

// A text array literal for a bound parameter ('{"a","b"}').
std::string arrayLiteral(const std::vector<std::string>& items) {
    std::string out = "{";
    for (size_t i = 0; i < items.size(); ++i) {
        // Each item is quoted, so an empty entry arrives as an empty text. That matters to
        // rebuildSearch(), because a NULL in the words column means that the row has no entry.
        out += i ? ",\"" : "\"";
        for (char c : items[i]) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

}  // namespace

// Stored entries and typed words are both split here, so they break at the same places:
// "o'neil-smith 12" gives o, neil, smith and 12. Separators in a row produce no empty words, and a
// text without word characters gives an empty list.
std::vector<std::string> searchTokens(const std::string& folded) {
    std::vector<std::string> out;
    const QString text = QString::fromStdString(folded);
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && !wordChar(text[i])) ++i;
        const qsizetype from = i;
        while (i < text.size() && wordChar(text[i])) ++i;
        if (i > from) out.push_back(text.mid(from, i - from).toStdString());
    }
    return out;
}

// Takes the searched columns in the order of the table's description. One blank stands between
// words whether or not they share a column, so a run of words can also match across the end of one
// column and the start of the next.
std::string searchWordsText(const TableDef& def, const Record& rec) {
    std::string out;
    for (size_t i = 0; i < def.columns.size(); ++i) {
        if (def.columns[i].search == Search::None) continue;
        const Value& v = rec.values[i];
        std::string text;
        // A number becomes its decimal digits as one word; the sign of a negative one is lost in
        // searchTokens(). Zero counts as an empty field and adds nothing.
        if (const auto* n = std::get_if<std::int64_t>(&v)) {
            if (*n != 0) text = std::to_string(*n);
        } else {
            text = runtime::foldCaseAndAccents(std::get<std::string>(v));
        }
        for (const auto& t : searchTokens(text)) out += " " + t;
    }
    // A record without words gets the empty text, not NULL, so that checkSearch() does not take it
    // for a row lacking its entry.
    return out.empty() ? out : out + " ";
}

// Each phone column gives one run of digits, whatever was typed between them: "555-0187" becomes "
// 5550187 ". The blank between two numbers keeps a query's digits, which hold no blank, from
// matching across both.
std::string searchDigitsText(const TableDef& def, const Record& rec) {
    std::string out;
    for (size_t i = 0; i < def.columns.size(); ++i) {
        if (def.columns[i].search != Search::Phone) continue;
        const auto* s = std::get_if<std::string>(&rec.values[i]);
        if (!s) continue;
        std::string digits;
        for (char c : *s)
            if (c >= '0' && c <= '9' && digits.size() < kMaxDigits) digits += c;
        // A lone digit is not kept as a number.
        if (digits.size() >= 2) out += " " + digits;
    }
    return out.empty() ? out : out + " ";
}

// Words go through the same folding and splitting as the stored entries; without that the patterns
// would miss them. Typing "O'Neil" gives the beginning "% o neil%" and the whole form "% o neil
// %". The leading blank ties the match to the start of a word, and the closing one to its end.
SearchPatterns searchPatterns(const SearchQuery& query) {
    SearchPatterns p;
    for (const auto& w : query.words) {
        if (w.empty()) continue;
        // A word typed with other characters in it is its words in a row, the last a
        // beginning (as the files' index reads a quoted term).
        const auto tokens = searchTokens(runtime::foldCaseAndAccents(w));
        if (tokens.empty()) {
            // The flag holds for the query as a whole, since a record must have every word. The
            // digits' pattern is still made, and search() can go on with that alone.
            p.nothing = true;
            continue;
        }
        std::string run;
        for (const auto& t : tokens) run += " " + t;
        p.beginning.push_back("%" + likeEscaped(run) + "%");
        p.whole.push_back("%" + likeEscaped(run) + " %");
    }
    std::string digits;
    for (char c : query.digits)
        if (c >= '0' && c <= '9') digits += c;
    // No blanks here, so the digits may lie anywhere inside a number.
    if (!digits.empty()) p.digits = "%" + digits + "%";
    return p;
}

// The schema pg_trgm's operator classes live in, or "" when the database lacks it.
Error PgFile::trigramSchema(std::string& schema) {
    // An empty schema with a successful result means the extension is not installed; callers must
    // check for it apart from the error.
    schema.clear();
    Result rows;
    Error e = m_db.run(
        "SELECT n.nspname FROM pg_extension x JOIN pg_namespace n ON x.extnamespace = n.oid "
        "WHERE x.extname = $1",
        {Value{std::string(kTrigramExtension)}}, rows);
    if (!e.ok()) return e;
    if (PQntuples(rows.get()) > 0) schema = PQgetvalue(rows.get(), 0, 0);
    return {};
}

Error PgFile::missingTrigrams() const {
    return Error{FunctionNotSupported,
                 "the server's extension " + std::string(kTrigramExtension) +
                     " is missing in database " + m_db.settings().database +
                     " (the search index needs it): CREATE EXTENSION " + kTrigramExtension +
                     " as the database's owner, which vendrix-office-schema does"};
}

std::vector<std::string> PgFile::searchIndexStatements(const std::string& trigrams) const {
    // Names the operator class with its schema, so that it is found whatever the connection's
    // search path is. The closing bracket pairs with the one opened after "USING gin" below.
    const std::string ops = " " + quoteIdentifier(trigrams) + ".gin_trgm_ops)";
    // The order of searchIndexes is fixed: words, digits, rows without entries. The third index
    // covers only rows whose words are NULL, so it stays nearly empty and keeps the check at open
    // cheap on a large table.
    return {"CREATE INDEX " + quoteIdentifier(m_sql.searchIndexes[0]) + " ON " + m_sql.table +
                " USING gin (" + quoteIdentifier(kSearchWords) + ops,
            "CREATE INDEX " + quoteIdentifier(m_sql.searchIndexes[1]) + " ON " + m_sql.table +
                " USING gin (" + quoteIdentifier(kSearchDigits) + ops,
            "CREATE INDEX " + quoteIdentifier(m_sql.searchIndexes[2]) + " ON " + m_sql.table +
                " (\"_pos\") WHERE " + quoteIdentifier(kSearchWords) + " IS NULL"};
}

// Whether the index is there (its columns and indexes) and holds every record. A file
// opened only to read keeps what it has.
Error PgFile::checkSearch(const std::vector<std::string>& indexes) {
    // Cleared first, so that an early return leaves search() refusing to run.
    m_indexed = false;
    if (!m_def.searched()) return {};
    bool all = m_searchColumns;
    for (const auto& name : m_sql.searchIndexes)
        all = all && std::find(indexes.begin(), indexes.end(), name) != indexes.end();
    if (!all) return Error{SearchMustBeRebuilt, "no search index"};
    // Set before looking for rows without entries: those rows lead to the error below, but the
    // indexes are there and search() does not refuse to use them.
    m_indexed = true;
    if (m_mode == OpenMode::ReadOnlyShared) return {};
    Result rows;
    // One such row is enough to ask for a rebuild, hence the limit of 1.
    Error e = m_db.run("SELECT 1 FROM " + m_sql.table + " WHERE " + quoteIdentifier(kSearchWords) +
                           " IS NULL LIMIT 1",
                       {}, rows);
    if (!e.ok()) return e;
    if (PQntuples(rows.get()) > 0)
        return Error{SearchMustBeRebuilt, "records were added without their search entries"};
    return {};
}

// Adds the columns if needed, drops the indexes, fills the entries batch by batch and builds the
// indexes again, all in one transaction. Schema changes roll back in PostgreSQL too, so a failure
// or a stop brings back the columns and indexes as they were.
Error PgFile::rebuildSearch(const Progress& progress) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (m_mode == OpenMode::ReadOnlyShared) return Error{AccessDenied, {}};
    if (!m_def.searched()) return Error{FunctionNotSupported, "no searched columns"};
    std::string trigrams;
    if (Error e = trigramSchema(trigrams); !e.ok()) return e;
    if (trigrams.empty()) return missingTrigrams();
    // Within a caller's transaction a savepoint takes the place of BEGIN, so that undoing the
    // rebuild leaves the caller's earlier work alone.
    const bool own = !m_db.inTransaction();
    Error e = m_db.exec(own ? "BEGIN" : "SAVEPOINT rebuild_search");
    if (!e.ok()) return e;
    // Hands back the error that caused it, not the outcome of the rollback. After a failed
    // statement PostgreSQL refuses further ones until this rollback is done.
    auto undo = [&](Error why) {
        m_db.exec(own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT rebuild_search");
        return why;
    };
    // Other stations read on and wait to write until the index is whole again.
    e = m_db.exec("LOCK TABLE " + m_sql.table + " IN SHARE ROW EXCLUSIVE MODE");
    // From the lock on, each statement runs only if those before it succeeded; the one check after
    // the loops covers them all.
    for (const char* column : {kSearchWords, kSearchDigits})
        if (e.ok())
            e = m_db.exec("ALTER TABLE " + m_sql.table + " ADD COLUMN IF NOT EXISTS " +
                          quoteIdentifier(column) + " text");
    // Filled first, indexed after: one build of each index rather than an update per row.
    for (const auto& name : m_sql.searchIndexes)
        if (e.ok())
            e = m_db.exec("DROP INDEX IF EXISTS " + m_db.schema() + "." + quoteIdentifier(name));
    if (!e.ok()) return undo(e);
    // Used only for the progress report; the loop ends by the size of a batch.
    const std::int64_t total = recordCount();
    std::int64_t done = 0;
    Position after = 0;
    // Each batch starts after the last position read, which the updates do not change, so no row
    // is skipped or done twice. With 4500 rows the batches are 2000, 2000 and 500, and the short
    // one ends the loop.
    for (;;) {
        Result rows;
        e = m_db.run("SELECT " + m_sql.selectList + " FROM " + m_sql.table +
                         " WHERE \"_pos\" > $1 ORDER BY \"_pos\" LIMIT " +
                         std::to_string(kRebuildBatch),
                     {Value{after}}, rows);
        if (!e.ok()) return undo(e);
        const int n = PQntuples(rows.get());
        // Three lists kept in step: item r of each belongs to row r, and unnest() pairs them up
        // again as rows. This makes one UPDATE per batch.
        std::vector<std::string> positions, words, digits;
        Record rec;
        for (int r = 0; r < n; ++r) {
            readRow(rows.get(), r, rec, true);
            after = rec.position;
            positions.push_back(std::to_string(rec.position));
            words.push_back(searchWordsText(m_def, rec));
            digits.push_back(searchDigitsText(m_def, rec));
        }
        // When the rows are an exact multiple of the batch size, the last read is empty and there
        // is nothing to update.
        if (n > 0) {
            e = m_db.run("UPDATE " + m_sql.table + " AS t SET " + quoteIdentifier(kSearchWords) +
                             " = v.w, " + quoteIdentifier(kSearchDigits) +
                             " = v.d FROM unnest($1::bigint[], $2::text[], $3::text[]) AS v(p, w, "
                             "d) WHERE t.\"_pos\" = v.p",
                         {Value{arrayLiteral(positions)}, Value{arrayLiteral(words)},
                          Value{arrayLiteral(digits)}});
            if (!e.ok()) return undo(e);
        }
        done += n;
        // Stopped by the user: the file is used as it is, its search not ready until the
        // next opening builds the index whole.
        if (progress && !progress(done, total)) {
            m_indexed = false;
            return undo(
                Error{SearchMustBeRebuilt, "the search index is not ready: its build was stopped"});
        }
        if (n < kRebuildBatch) break;
    }
    for (const auto& sql : searchIndexStatements(trigrams))
        if (e.ok()) e = m_db.exec(sql);
    if (e.ok()) e = m_db.exec(own ? "COMMIT" : "RELEASE SAVEPOINT rebuild_search");
    if (!e.ok()) return undo(e);
    // Set only once the work is committed or its savepoint released, because writesSearch() relies
    // on the first flag and search() on the second.
    m_searchColumns = m_indexed = true;
    return {};
}

// Runs in up to two steps: a probe that fetches a limited number of matches and ranks them here,
// and, when there are too many, a second query for the records holding every word whole.
Error PgFile::search(const SearchQuery& query, std::vector<Position>& found) {
    found.clear();
    if (!m_open) return Error{FileNotOpen, {}};
    if (!m_def.searched()) return Error{FunctionNotSupported, "no searched columns"};
    if (!m_indexed) return Error{SearchMustBeRebuilt, "no search index"};
    const SearchPatterns p = searchPatterns(query);
    const bool words = !p.beginning.empty() && !p.nothing;
    // Nothing to look for is an empty result, not an error. A query with an impossible word but
    // with digits goes on by the digits alone.
    if ((!words && p.digits.empty()) || query.limit <= 0) return {};
    const std::string w = quoteIdentifier(kSearchWords);
    // Each call binds the patterns from $1 in the order they are asked for.
    std::vector<Value> params;
    auto bind = [&](const std::string& v) {
        params.push_back(Value{v});
        return "$" + std::to_string(params.size());
    };
    auto allOf = [&](const std::vector<std::string>& patterns) {
        std::string sql;
        for (const auto& x : patterns) sql += (sql.empty() ? "" : " AND ") + w + " LIKE " + bind(x);
        return sql;
    };
    // The limit is bound last, so the patterns in the statement must all be bound before this is
    // called.
    auto run = [&](const std::string& sql, int limit, Result& rows) {
        params.push_back(Value{std::int64_t(limit)});
        return m_db.run(sql + " LIMIT $" + std::to_string(params.size()), params, rows);
    };
    // The probe: the matches, each with how many of the words it holds whole (a whole
    // word ranks above a beginning, as in the files' index).
    std::string score = "0";
    if (words) {
        // Two words give a sum of two conditions cast to 0 or 1, bound as $1 and $2. Their
        // beginnings then take $3 and $4, the digits $5 and the limit $6.
        score.clear();
        for (const auto& x : p.whole)
            score += (score.empty() ? "(" : " + (") + w + " LIKE " + bind(x) + ")::int";
    }
    std::string match = words ? "(" + allOf(p.beginning) + ")" : "";
    if (!p.digits.empty())
        match += (match.empty() ? "" : " OR ") + quoteIdentifier(kSearchDigits) + " LIKE " +
                 bind(p.digits);
    Result rows;
    // Asks for one row more than can be ranked: getting 2001 shows that the ranking would be
    // incomplete.
    Error e = run("SELECT \"_pos\", " + score + " FROM " + m_sql.table + " WHERE " + match,
                  kRankedAtMost + 1, rows);
    if (!e.ok()) return e;
    struct Hit {
        Position position;
        std::int64_t whole;
    };
    std::vector<Hit> hits;
    for (int r = 0; r < PQntuples(rows.get()); ++r)
        hits.push_back(
            {cellInt(PQgetvalue(rows.get(), r, 0)), cellInt(PQgetvalue(rows.get(), r, 1))});
    if (hits.size() <= size_t(kRankedAtMost)) {
        // More whole words first, then the lower position, so equal hits keep a steady order.
        // Positions 9, 4 and 7 with 1, 0 and 1 whole words come out as 7, 9, 4.
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
            return a.whole != b.whole ? a.whole > b.whole : a.position < b.position;
        });
        for (const Hit& h : hits) {
            if (found.size() == size_t(query.limit)) break;
            found.push_back(h.position);
        }
        return {};
    }
    // A common word: the records holding every word whole first, then the other matches.
    if (words) {
        // The second statement numbers its placeholders from $1 again, so the probe's values must
        // go.
        params.clear();
        Result whole;
        e = run("SELECT \"_pos\" FROM " + m_sql.table + " WHERE " + allOf(p.whole), query.limit,
                whole);
        if (!e.ok()) return e;
        for (int r = 0; r < PQntuples(whole.get()); ++r)
            found.push_back(cellInt(PQgetvalue(whole.get(), r, 0)));
    }
    // The probe may hold some of the same records; the set keeps each position from being listed
    // twice while the rest fills up to the limit.
    std::set<Position> have(found.begin(), found.end());
    for (const Hit& h : hits) {
        if (found.size() == size_t(query.limit)) break;
        if (have.insert(h.position).second) found.push_back(h.position);
    }
    return {};
}

}  // namespace vx::storage::pg
