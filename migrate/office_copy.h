#pragma once
// Moving an office between drivers: every data file of one database copied into another
// (SQLite files into a server's schema, or a schema back into files), one transaction per
// file, each record in physical order, then checked: the same count and the same checksum
// of every value on both sides. The source is only read. A target that already holds any
// of the files is refused before anything is written.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/storage/database.h"

namespace vx::migrate {

struct TableCheck {
    std::string label;
    std::int64_t records = 0;
    std::uint64_t checksum = 0;  // of the source; the target's was the same
    bool missing = false;        // the source had no such file (an empty one was made)
};

struct CopyResult {
    bool ok = false;
    std::string error;  // what stopped the copy (nothing after it was written)
    std::vector<TableCheck> tables;
};

// The checksum of a file's records in physical order: every value and its column, not
// where it is stored. `records` receives their number.
storage::Error checksumOf(storage::DataFile& file, std::int64_t& records, std::uint64_t& checksum);

// `progress` is told the label and the records copied so far, now and then.
CopyResult copyOffice(storage::Database& from, storage::Database& to,
                      const std::vector<storage::TableDef>& tables,
                      const std::function<void(const std::string&, std::int64_t)>& progress);

}  // namespace vx::migrate
