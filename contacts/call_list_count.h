#pragma once
// Where a contact stands in a call list and how many the list holds ("3 of 12"), counted
// on the keys' indexes rather than by reading the list: the due contacts are the recall
// key's count up to the day, less the hidden contacts among them (read through their
// category's key: looking into every due record for its category would cost a seek a
// contact); the HOT list is its category key's count. Only the contacts due on the very
// day of the one asked about (equal keys, in the order they were added) and the HOT
// contacts before it are read, and then only their index entries where the key holds them.
//
// The count goes in steps, each one statement or one page of records (a few tens of
// milliseconds on a cold file of 1,000,000 contacts), so that a window can run it from
// its timer and stay usable: the hidden contacts alone take seconds there.

#include <cstdint>
#include <memory>
#include <optional>

#include "contacts/call_queue.h"

namespace vx::contacts {

struct ListPlace {
    std::int64_t before = 0;  // the list's contacts before `at` in its order
    std::int64_t count = 0;   // the list's contacts
};

class CallListCount {
public:
    // Counts `list` as it stands on `today`; `at` (a record of the list, by its key values
    // and position; position 0: none) is the contact whose place is asked for.
    CallListCount(storage::DataFile& file, CallList list, runtime::DayNumber today,
                  storage::Record at);
    ~CallListCount();

    // Takes the next step; true once the count has ended (done or failed).
    bool step();
    bool ended() const { return m_stage == Stage::Ended; }
    const storage::Error& error() const { return m_error; }
    const ListPlace& result() const { return m_result; }

private:
    enum class Stage { Total, Earlier, Before, Hidden, Ended };
    struct Pager;
    void fail(const storage::Error& e);
    bool nextStage(Stage s);

    storage::DataFile& m_file;
    CallList m_list;
    runtime::DayNumber m_today;
    storage::Record m_at;
    std::int64_t m_day = 0;  // the recall date of `at` (due list)
    Stage m_stage = Stage::Total;
    std::unique_ptr<Pager> m_pager;
    storage::Error m_error;
    ListPlace m_result;
};

// The whole count at once.
storage::Error countCallList(storage::DataFile& file, CallList list, runtime::DayNumber today,
                             const storage::Record& at, ListPlace& out);

}  // namespace vx::contacts
