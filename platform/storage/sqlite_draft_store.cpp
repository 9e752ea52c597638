// The station's drafts in an SQLite file of the user's own folder. The folder is on the
// station's own disk, never shared, so the write-ahead log is safe here and makes each
// save one small synced append, short enough to run on the GUI thread while the user
// types. The record and the typed texts are JSON, so that any sqlite3 shell reads them.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "draft_store.h"
#include "sqlite_database.h"
#include "sqlite_statement.h"

namespace vx::storage {
namespace {

using sqlite::Statement;
using sqlite::StatementUse;

// Integers are wrapped in an object and strings stay plain, so that recordValues can tell them
// apart: the values 42 and "42" become [{"i":"42"},"42"]. The digits are kept as text because a
// JSON number read as a double is exact only up to 2^53.
QByteArray recordJson(const Record& r) {
    QJsonArray values;
    for (const Value& v : r.values) {
        if (const auto* i = std::get_if<std::int64_t>(&v))
            values.append(QJsonObject{{"i", QString::number(*i)}});
        else
            values.append(QString::fromStdString(std::get<std::string>(v)));
    }
    return QJsonDocument(values).toJson(QJsonDocument::Compact);
}

// The inverse of recordJson, in the same order. Text that does not parse gives an empty array and
// so no values, not an error; an "i" that is missing or not a number gives 0.
std::vector<Value> recordValues(const QByteArray& json) {
    std::vector<Value> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).array()) {
        if (v.isObject())
            out.emplace_back(std::int64_t(v.toObject().value("i").toString().toLongLong()));
        else
            out.emplace_back(v.toString().toStdString());
    }
    return out;
}

// Pairs in an array rather than one object keyed by label: an object would merge two entries of
// the same label and lose their order.
QByteArray entriesJson(const std::vector<std::pair<std::string, std::string>>& entries) {
    QJsonArray out;
    for (const auto& [label, text] : entries)
        out.append(QJsonArray{QString::fromStdString(label), QString::fromStdString(text)});
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

std::vector<std::pair<std::string, std::string>> entriesOf(const QByteArray& json) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).array()) {
        const QJsonArray pair = v.toArray();
        // QJsonArray::at() past the end answers an undefined value, whose toString() is empty, so
        // a malformed element gives empty texts instead of failing.
        out.emplace_back(pair.at(0).toString().toStdString(), pair.at(1).toString().toStdString());
    }
    return out;
}

// Copies the text, since SQLite's pointer lasts only until the statement steps again or is reset.
// The length is asked for after the text, so that it counts the bytes of the UTF-8 form. NULL
// becomes an empty string.
std::string columnText(sqlite3_stmt* s, int column) {
    const auto* text = sqlite3_column_text(s, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              size_t(sqlite3_column_bytes(s, column)))
                : std::string();
}

QByteArray columnBytes(sqlite3_stmt* s, int column) {
    const auto* text = sqlite3_column_blob(s, column);
    return text ? QByteArray(static_cast<const char*>(text), sqlite3_column_bytes(s, column))
                : QByteArray();
}

// The message is that of the connection's latest call, so call this before anything else uses the
// connection. Without a connection the text comes from the code alone.
Error failure(sqlite3* db, int rc) {
    return {sqlite::mapResultCode(rc), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
}

// Owns the connection it is given and keeps three statements prepared on it for reuse. The
// connection is opened without a mutex, so two threads must not use a store at once.
class SqliteDraftStore : public DraftStore {
public:
    explicit SqliteDraftStore(sqlite3* db) : m_db(db) {
        // A draft saved under its id is put back even when it was removed meanwhile (a
        // form opened again on it).
        m_save = Statement(m_db,
                           "INSERT OR REPLACE INTO drafts(session, directory, procedure, file, "
                           "request, position, version, record, entries, saved, id) "
                           "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        m_remove = Statement(m_db, "DELETE FROM drafts WHERE id = ?");
        // The id settles the order of drafts saved at the same time. list() reads these columns by
        // position, so a change here must be made there too.
        m_list = Statement(m_db,
                           "SELECT id, session, directory, procedure, file, request, position, "
                           "version, record, entries, saved FROM drafts WHERE directory = ? "
                           "ORDER BY saved, id");
    }
    // Members are destroyed only after this body, and sqlite3_close_v2 keeps a connection alive
    // while it has unfinalized statements; hence the statements are let go first.
    ~SqliteDraftStore() override {
        m_save = {};
        m_remove = {};
        m_list = {};
        sqlite3_close_v2(m_db);
    }

    // An id of 0 marks a draft not stored yet. It is bound as NULL, for which SQLite picks the
    // key, and the key is written back to the draft: if the first save gets 7, the next one binds
    // 7 and replaces that row. A failed save leaves the id as it was.
    Error save(Draft& d) override {
        Statement& s = m_save;
        StatementUse use(s);
        const QByteArray record = recordJson(d.record), entries = entriesJson(d.entries);
        s.bind(1, d.session);
        s.bind(2, d.directory);
        s.bind(3, d.procedure);
        s.bind(4, d.file);
        s.bind(5, std::int64_t(d.request));
        s.bind(6, std::int64_t(d.record.position));
        s.bind(7, d.record.version);
        s.bind(8, record.toStdString());
        s.bind(9, entries.toStdString());
        s.bind(10, d.savedAt);
        if (d.id != 0)
            s.bind(11, d.id);
        else
            sqlite3_bind_null(s.get(), 11);
        const int rc = s.step();
        if (rc != SQLITE_DONE) return failure(m_db, rc);
        if (d.id == 0) d.id = sqlite3_last_insert_rowid(m_db);
        return {};
    }

    // Deleting an id that has no row also ends in SQLITE_DONE, so it counts as success.
    Error remove(std::int64_t id) override {
        StatementUse use(m_remove);
        m_remove.bind(1, id);
        const int rc = m_remove.step();
        return rc == SQLITE_DONE ? Error{} : failure(m_db, rc);
    }

    // On an error `out` may hold the rows read before it, so look at the result first.
    Error list(const std::string& directory, std::vector<Draft>& out) override {
        out.clear();
        StatementUse use(m_list);
        m_list.bind(1, directory);
        int rc;
        sqlite3_stmt* s = m_list.get();
        while ((rc = m_list.step()) == SQLITE_ROW) {
            Draft d;
            d.id = sqlite3_column_int64(s, 0);
            d.session = columnText(s, 1);
            d.directory = columnText(s, 2);
            d.procedure = columnText(s, 3);
            d.file = columnText(s, 4);
            d.request = sqlite3_column_int(s, 5);
            d.record.position = sqlite3_column_int64(s, 6);
            d.record.version = sqlite3_column_int64(s, 7);
            d.record.values = recordValues(columnBytes(s, 8));
            d.entries = entriesOf(columnBytes(s, 9));
            d.savedAt = sqlite3_column_int64(s, 10);
            out.push_back(std::move(d));
        }
        return rc == SQLITE_DONE ? Error{} : failure(m_db, rc);
    }

private:
    sqlite3* m_db;
    Statement m_save, m_remove, m_list;
};

}  // namespace

// Makes the folder, file and table as needed. On failure it returns null with `error` set.
std::unique_ptr<DraftStore> openSqliteDraftStore(const std::string& path, Error& error) {
    error = {};
    const QString file = QString::fromStdString(path);
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        error = {PathNotFound, "cannot make the folder of " + path};
        return nullptr;
    }
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        // Set before the statements below, which may themselves meet another process's lock.
        sqlite3_busy_timeout(db, 1000);  // another run of this user's program saving its own
        // sqlite3_exec stops at the first statement that fails, so rc speaks for the whole batch.
        // An existing table is left as it is: a column added here would not reach a file made
        // earlier. FULL syncs the log at each commit, so a finished save outlasts a power cut.
        rc = sqlite3_exec(db,
                          "PRAGMA trusted_schema = OFF;"
                          "PRAGMA journal_mode = WAL;"
                          "PRAGMA synchronous = FULL;"
                          "CREATE TABLE IF NOT EXISTS drafts(id INTEGER PRIMARY KEY, "
                          "session TEXT NOT NULL, directory TEXT NOT NULL, procedure TEXT NOT "
                          "NULL, file TEXT NOT NULL, request INTEGER NOT NULL, position "
                          "INTEGER NOT NULL, version INTEGER NOT NULL, record TEXT NOT NULL, "
                          "entries TEXT NOT NULL, saved INTEGER NOT NULL);",
                          nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        // The message is read before closing, as it belongs to the connection. A failed open
        // usually still gives a handle to close; closing null does nothing.
        error = failure(db, rc);
        sqlite3_close_v2(db);
        return nullptr;
    }
    // The table must exist by now, because the constructor prepares its statements against it.
    return std::make_unique<SqliteDraftStore>(db);
}

}  // namespace vx::storage
