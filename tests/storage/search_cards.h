#pragma once
// The small searched table the search index tests of both drivers stand on: a number and a
// name searched by their words, a phone by its digits, a code not searched, a memo.

#include <string>

#include "storage_fixture.h"

namespace vx::storage::testing {

inline TableDef cardsDef() {
    TableDef t;
    t.label = "Cards";
    t.fileName = "CARDS";
    t.columns = {
        {"PID", ColumnType::Integer, 0, false, Search::Words},  // 0
        {"NAME", ColumnType::Text, 30, false, Search::Words},   // 1
        {"PHONE", ColumnType::Text, 20, false, Search::Phone},  // 2
        {"CODE", ColumnType::Text, 10, false, Search::None},    // 3
        {"MEMO", ColumnType::Text, 200, true, Search::Words},   // 4
    };
    t.keys = {{"crd:KeyPID", {{0, false}}, true, true}};
    return t;
}

inline Record card(std::int64_t pid, std::string name, std::string phone = "",
                   std::string code = "", std::string memo = "") {
    Record r;
    r.values = {pid, std::move(name), std::move(phone), std::move(code), std::move(memo)};
    return r;
}

}  // namespace vx::storage::testing
