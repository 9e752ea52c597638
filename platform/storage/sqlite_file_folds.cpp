// The folded key columns a file holds beside its texts (sqlite_schema.h): the driver
// writes them with every record, but the shell or another tool writes the texts alone.
// A file opened for writing has the folds they left out made first; rebuildKeys, all.

#include "platform/runtime/text_fold.h"
#include "sqlite_database.h"
#include "sqlite_file.h"

namespace vx::storage::sqlite {

namespace {
constexpr int kFoldBatch = 2000;
}

// The rows that may hold a stale fold are chosen by `candidates`, or when it is empty by
// SQLite's lower(), which folds what foldedKey folds in an ASCII text, and the same way:
// the engine passes over every row whose folds agree with an ASCII text without handing
// it out. The rows handed out are folded here and rewritten where they differ. That pass
// reads every row (0.2 s for 100,000 contacts), so only the upgrade and rebuildKeys make
// it; an open for writing looks for the folds another tool left out (NULL), which each
// key's index finds at once (refreshMissingFolds). A fold another tool wrote that
// lower() gives for a text beyond ASCII, where foldedKey gives another, is not seen.
Error SqliteFile::refreshFolds(bool locked, const std::string& candidates) {
    if (m_sql.folded.empty()) return {};
    std::string list = "rowid", where;
    for (size_t f = 0; f < m_sql.folded.size(); ++f) {
        const std::string c = quoteIdentifier(m_def.columns[size_t(m_sql.folded[f])].name);
        list += ", " + c + ", " + m_sql.foldNames[f];
        where += std::string(f ? " OR " : "") + m_sql.foldNames[f] + " IS NOT lower(" + c + ")";
    }
    if (!candidates.empty()) where = candidates;
    Error e;
    Statement scan = prepare("SELECT " + list + " FROM " + qualifiedTable() +
                                 " WHERE rowid > ? AND (" + where + ") ORDER BY rowid LIMIT ?",
                             e);
    if (!e.ok()) return e;
    std::string set;
    for (size_t f = 0; f < m_sql.folded.size(); ++f)
        set += std::string(f ? ", " : "") + m_sql.foldNames[f] + " = ?";
    Statement update;
    std::int64_t after = 0;
    for (;;) {
        std::vector<std::pair<std::int64_t, std::vector<std::string>>> stale;
        bool more = false;
        {
            StatementUse use(scan);
            scan.bind(1, Value{after});
            scan.bind(2, Value{std::int64_t(kFoldBatch)});
            m_db.arm();
            int rc, rows = 0;
            while ((rc = scan.step()) == SQLITE_ROW) {
                ++rows;
                after = sqlite3_column_int64(scan.get(), 0);
                std::vector<std::string> folds;
                bool differs = false;
                for (size_t f = 0; f < m_sql.folded.size(); ++f) {
                    // As a read gives the text: all its bytes, whatever its type.
                    sqlite3_value* text = sqlite3_column_value(scan.get(), int(1 + 2 * f));
                    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(text));
                    folds.push_back(runtime::foldedKey(
                        std::string_view(t ? t : "", size_t(sqlite3_value_bytes(text)))));
                    sqlite3_value* was = sqlite3_column_value(scan.get(), int(2 + 2 * f));
                    const auto* w = reinterpret_cast<const char*>(sqlite3_value_text(was));
                    differs = differs || sqlite3_value_type(was) != SQLITE_TEXT ||
                              folds.back() !=
                                  std::string_view(w ? w : "", size_t(sqlite3_value_bytes(was)));
                }
                if (differs) stale.emplace_back(after, std::move(folds));
            }
            if (rc != SQLITE_DONE) return m_db.fail(rc);
            more = rows == kFoldBatch;
        }
        if (!stale.empty() && !locked) {
            // Found stale: again from the start, under the file's write lock.
            if (int rc = m_db.exec("SAVEPOINT folds"); rc != SQLITE_OK) return m_db.fail(rc);
            m_db.arm();
            e = lockForWriting();
            if (e.ok()) e = refreshFolds(true, candidates);
            m_lock.reset();
            m_db.exec(e.ok() ? "RELEASE folds" : "ROLLBACK TO folds; RELEASE folds;");
            return e;
        }
        if (!stale.empty() && !update.valid()) {
            update = prepare("UPDATE " + qualifiedTable() + " SET " + set + " WHERE rowid = ?", e);
            if (!e.ok()) return e;
        }
        for (const auto& [rowid, folds] : stale) {
            {
                StatementUse use(update);
                int i = 1;
                for (const auto& f : folds) update.bind(i++, Value{f});
                update.bind(i, Value{rowid});
                e = runWrite(update);
            }
            if (e.ok()) continue;
            if (e.code != CreatesDuplicateKey) return e;
            // Its text equals another's in a unique key once folded (the shell or an
            // older program let both in): it keeps no folds in the unique keys, and with
            // them no place there, rather than being refused or lost.
            if (e = clearFolds(rowid, folds); !e.ok()) return e;
        }
        if (!more) return {};
    }
}

Error SqliteFile::clearFolds(std::int64_t rowid, const std::vector<std::string>& folds) {
    std::string set;
    for (size_t f = 0; f < m_sql.foldNames.size(); ++f)
        set += std::string(f ? ", " : "") + m_sql.foldNames[f] + " = ?";
    Error e;
    Statement st = prepare("UPDATE " + qualifiedTable() + " SET " + set + " WHERE rowid = ?", e);
    if (!e.ok()) return e;
    int i = 1;
    for (size_t f = 0; f < m_sql.folded.size(); ++f) {
        bool unique = false;
        for (size_t k = 0; k < m_def.keys.size(); ++k)
            for (size_t p = 0; p < m_sql.keys[k].columns.size(); ++p)
                unique = unique || (m_def.keys[k].unique && m_sql.keys[k].folded[p] &&
                                    m_sql.keys[k].columns[p] == m_sql.folded[f]);
        if (unique)
            sqlite3_bind_null(st.get(), i++);
        else
            st.bind(i++, Value{folds[f]});
    }
    st.bind(i, Value{rowid});
    return runWrite(st);
}

// The rows another tool added since the file was last opened for writing: no fold where a
// key leads with one, which its index holds first. A text the shell changed keeps its
// old fold until the upgrade or rebuildKeys folds every row again.
Error SqliteFile::refreshMissingFolds() {
    for (const auto& ks : m_sql.keys) {
        if (ks.folded.empty() || !ks.folded[0]) continue;
        if (Error e = refreshFolds(false, (ks.condition.empty() ? "" : ks.condition + " AND ") +
                                              ks.names[0] + " IS NULL");
            !e.ok())
            return e;
    }
    return {};
}

// Whether some record has no fold where a key leads with one: the key's index seeks to
// its NULLs, which sort first. Such a key is paged in the NULL-safe way (sqlite_view.h).
Error SqliteFile::probeNullFolds() {
    m_foldNull.assign(m_def.columns.size(), false);
    for (const auto& ks : m_sql.keys) {
        if (ks.folded.empty() || !ks.folded[0] || m_foldNull[size_t(ks.columns[0])]) continue;
        Error e;
        Statement st = prepare("SELECT 1 FROM " + qualifiedTable() + " WHERE " +
                                   (ks.condition.empty() ? "" : ks.condition + " AND ") +
                                   ks.names[0] + " IS NULL LIMIT 1",
                               e);
        if (!e.ok()) return e;
        m_db.arm();
        const int rc = st.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return m_db.fail(rc);
        m_foldNull[size_t(ks.columns[0])] = rc == SQLITE_ROW;
    }
    return {};
}

}  // namespace vx::storage::sqlite
