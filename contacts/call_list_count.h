#pragma once
// Where a contact stands in a call list and how many the list holds ("3 of 12"), counted
// on the keys' indexes rather than by reading the list: the due contacts are the recall
// key's count up to the day, less the hidden contacts among them (read once through their
// category's key: looking into every due record for its category would cost a seek a
// contact); the HOT list is its category key's count. Only the contacts due on the very
// day of the one asked about (equal keys, in the order they were added) and the HOT
// contacts before it are read, and then only their index entries where the key holds them.

#include <cstdint>

#include "contacts/call_queue.h"

namespace vx::contacts {

struct ListPlace {
    std::int64_t before = 0;  // the list's contacts before `at` in its order
    std::int64_t count = 0;   // the list's contacts
};

// Counts `list` as it stands on `today`; `at` (a record of the list, by its key values and
// position; position 0: none) is the contact whose place is asked for.
storage::Error countCallList(storage::DataFile& file, CallList list, runtime::DayNumber today,
                             const storage::Record& at, ListPlace& out);

}  // namespace vx::contacts
