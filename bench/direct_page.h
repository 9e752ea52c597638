#pragma once
// The yardstick of the list windows: pages of one key order read by hand-written SQL on
// a direct connection, as an SQL programmer would write the list: each statement
// prepared once over the key's index, with the order's condition written out and its
// values bound once, memo columns left out (as the lists read them), every column of a
// row read. First page, a locator seek on the key's first values, and the page after
// a record in two seeks (the rest of its group by rowid, then the key values beyond;
// one seek for a unique key).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/direct_sql.h"
#include "platform/storage/record.h"
#include "platform/storage/table_def.h"

namespace vx::bench {

class DirectPage {
public:
    // `where`: the order's condition in SQL beside the key's own ("" for none), its
    // parameters ?1.. bound from `binds`. `page`: rows a read returns.
    DirectPage(DirectDb& db, const storage::TableDef& def, int key, const std::string& where,
               std::vector<storage::Value> binds, int page);
    ~DirectPage();

    // "" when every statement was prepared and reads the key's index without a sort.
    std::string problem() const { return m_problem; }

    void first();
    // From the first record whose first `values.size()` key values are at or after
    // `values` (a locator letter: the key's first column).
    void seek(const std::vector<storage::Value>& values);
    // The page after the last record the previous read returned; empty at the end.
    void next();

    // The rowids the last read returned.
    const std::vector<std::int64_t>& rows() const { return m_rows; }
    // "" when the last read returned exactly the records `ours`, else what differs.
    std::string sameAs(const std::vector<storage::Record>& ours) const;
    std::uint64_t checksum() const { return m_sum; }

private:
    struct Impl;
    void read(DirectStatement& st, int limitParam, int limit, bool keep);
    std::unique_ptr<Impl> m;
    std::string m_problem;
    std::vector<std::int64_t> m_rows;
    std::uint64_t m_sum = 0;
};

}  // namespace vx::bench
