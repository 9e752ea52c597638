#pragma once
// What a MergeLog record's memo holds: every record of one merge as it was, enough to put
// it all back. Written as JSON (any tool reads it), one array of values per contact in
// the column order of Contacts.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/record.h"

namespace vx::data {

struct MergeRecord {
    // An issue or work record the merge moved: its number and the contact it came from.
    struct Moved {
        std::int64_t number = 0;
        std::int64_t from = 0;
        bool operator==(const Moved&) const = default;
    };
    std::vector<storage::Value> keptBefore;           // the kept contact before the merge
    std::vector<storage::Value> keptAfter;            // and as the merge wrote it
    std::vector<std::vector<storage::Value>> merged;  // the contacts merged away
    std::vector<Moved> issues;
    std::vector<Moved> work;
};

std::string encodeMergeRecord(const MergeRecord& m);
// False, with `why`, for a text that is not such a record or whose contacts do not have
// the columns of Contacts.
bool decodeMergeRecord(const std::string& text, MergeRecord& out, std::string& why);

}  // namespace vx::data
