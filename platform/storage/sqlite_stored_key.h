#pragma once
// Key values as SQLite stored them, when that is not what a record's values say: the
// index sorts NULLs, numbers, texts and blobs apart, so a bound on "after this record"
// must name the value of the type it has, or the next page starts somewhere else.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "record.h"

namespace vx::storage {

namespace sqlite {
struct Blob {
    std::string bytes;
    bool operator==(const Blob&) const = default;
};
// A value of any type SQLite stores: NULL, integer, real, text, blob.
using Exact = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

inline Exact exactOf(const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    return std::get<std::string>(v);
}

inline Exact exactOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return std::int64_t(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return sqlite3_value_double(v);
        case SQLITE_TEXT:
            return std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                               size_t(sqlite3_value_bytes(v)));
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
            return Blob{std::string(p ? p : "", size_t(sqlite3_value_bytes(v)))};
        }
        default:
            return std::monostate{};
    }
}

void bindExact(sqlite3_stmt* st, int index, const Exact& v);
}  // namespace sqlite

struct StoredKey {
    struct Cell {
        int column = 0;
        Value read;            // what the record's value was made of it
        sqlite::Exact stored;  // as the file holds it
    };
    std::vector<Cell> cells;
};

}  // namespace vx::storage
