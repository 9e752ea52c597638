/*
 * Owns a prepared SQLite statement from compilation to finalize and turns the program's values
 * into bound parameters. A failed compilation leaves a null handle and keeps the result code,
 * which callers read through valid() and prepareCode(). Texts are bound either copied or borrowed,
 * through one shared helper. A reset ends the run but leaves the parameters bound for the next.
 */
#include "sqlite_statement.h"

#include "sqlite_stored_key.h"

namespace vx::storage::sqlite {

Statement::Statement(sqlite3* db, const std::string& sql) : m_sql(sql) {
    // Text holding no statement, such as a lone comment, gives SQLITE_OK with a null handle, so
    // valid() can be false without an error code.
    m_prepareCode = sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                       &m_stmt, nullptr);
    if (m_prepareCode != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement::Statement(Statement&& o) noexcept
    : m_stmt(o.m_stmt), m_prepareCode(o.m_prepareCode), m_sql(std::move(o.m_sql)) {
    // Without this both destructors would finalize the same statement; finalizing null does
    // nothing.
    o.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept {
    // Assigning to itself would otherwise finalize the very handle about to be kept.
    if (this != &o) {
        sqlite3_finalize(m_stmt);
        m_stmt = o.m_stmt;
        m_prepareCode = o.m_prepareCode;
        m_sql = std::move(o.m_sql);
        o.m_stmt = nullptr;
    }
    return *this;
}

namespace {
// SQLITE_TRANSIENT has the engine copy a text; SQLITE_STATIC borrows it.
void bindValue(sqlite3_stmt* st, int index, const Value& v, sqlite3_destructor_type text) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        sqlite3_bind_int64(st, index, *i);
    } else {
        const auto& s = std::get<std::string>(v);
        sqlite3_bind_text(st, index, s.data(), int(s.size()), text);
    }
}
}  // namespace

void Statement::bind(int index, const Value& v) { bindValue(m_stmt, index, v, SQLITE_TRANSIENT); }

void Statement::bindAll(const std::vector<Value>& values, int first) {
    // Parameters count from 1, the vector from 0: with first = 3, values[0] binds to parameter 3
    // and values[1] to 4.
    for (size_t i = 0; i < values.size(); ++i) bind(first + int(i), values[i]);
}

void Statement::bindAllBorrowed(const std::vector<Value>& values, int first) {
    for (size_t i = 0; i < values.size(); ++i)
        bindValue(m_stmt, first + int(i), values[i], SQLITE_STATIC);
}

int Statement::reset() {
    if (!m_stmt) return SQLITE_OK;
    // Bindings are kept: SQLite prepares a statement again whenever a value that its
    // plan depended on is bound anew (a filter constant tested against a partial key's
    // condition is one), so values that never change are bound once.
    return sqlite3_reset(m_stmt);
}

std::string quoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        // Doubling keeps a quote inside the name from ending it: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// Texts and blobs are copied, so v need not outlive the call; an alternative other than these four
// binds as NULL.
void bindExact(sqlite3_stmt* st, int index, const Exact& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        sqlite3_bind_int64(st, index, *i);
    else if (const auto* d = std::get_if<double>(&v))
        sqlite3_bind_double(st, index, *d);
    else if (const auto* s = std::get_if<std::string>(&v))
        sqlite3_bind_text(st, index, s->data(), int(s->size()), SQLITE_TRANSIENT);
    else if (const auto* b = std::get_if<Blob>(&v))
        sqlite3_bind_blob(st, index, b->bytes.data(), int(b->bytes.size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(st, index);
}

}  // namespace vx::storage::sqlite
