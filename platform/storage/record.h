#pragma once
// A record as the storage driver moves it: one value per column, in column order, and
// where it lives in the file (its position) and which version of it was read.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/runtime/picture.h"

namespace vx::storage {

using Value = std::variant<std::int64_t, std::string>;

// Physical position of a record; 0 means "not in the file".
using Position = std::int64_t;

// A stored value as the value it stands for: a number of a field with `places`
// decimals is that decimal (WRK:ET 150 at 2 places is 1.50).
inline runtime::Value valueOf(const Value& stored, int places) {
    if (const auto* i = std::get_if<std::int64_t>(&stored))
        return places > 0 ? runtime::Value(runtime::Decimal(*i, places)) : runtime::Value(*i);
    return runtime::Value(std::get<std::string>(stored));
}

// The driver's own note of key values stored as another type than their column's (text
// another tool wrote into a number column, a blob, a NULL): what they read as says too
// little to page after the record, so the driver keeps them as stored.
struct StoredKey;

struct Record {
    std::vector<Value> values;
    Position position = 0;
    std::int64_t version = 0;  // bumped by every rewrite; a rewrite of an older version fails (89)
    bool memosRead =
        true;  // false after a read without memos: a rewrite then keeps the stored memos
    // Null for nearly every record: set by a read only when a key column held a value of
    // another type. It holds the values as read too, so a record edited since is paged
    // from by what it now holds.
    std::shared_ptr<const StoredKey> stored;

    std::int64_t integer(int column) const { return std::get<std::int64_t>(values[column]); }
    const std::string& text(int column) const { return std::get<std::string>(values[column]); }
};

}  // namespace vx::storage
