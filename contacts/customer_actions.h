#pragma once
// What the Customers browse and the customer form do to the data behind their quick
// buttons: put a contact on the HOT list or take it off, clear old recall dates, stamp
// the recall and last-call dates. They write through the storage driver directly, as
// these buttons always have, and report nothing to the user.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "data/data_files.h"
#include "platform/runtime/day_number.h"
#include "platform/storage/view.h"

namespace vx::contacts {

// Looks up the first contact in con:KeyPh1 order whose phone 1 is `phone` (cut to the
// field's 15 characters) and writes its lead category as "HOT" (hot) or blank.
// Returns whether a record was written; with no such contact (an empty phone is never
// in that key) nothing is written and the buffer is left as it was.
bool setHotCategory(data::DataFiles& files, const std::string& phone, bool hot);

// "Purge old RCL Dates": every contact whose recall date lies before the cut-off
// (today minus `days`) loses its recall date. Runs in batches so that a window can
// stay painted between them; each batch is one transaction.
// One batch of the purge's run(), before its commit.
inline constexpr std::chrono::milliseconds kPurgeBudget = data::kBulkSlice;
// The pause between two batches: the driver leaves the lock free for a few milliseconds
// before a transaction that follows its last write back to back, when waiting stations
// get their turn; this adds to it and lets the window paint (as the lead import does).
inline constexpr std::chrono::milliseconds kPurgePause{5};
// The Contacts file's page cache while a purge runs, in KiB (the connection's default
// is 2 MB). Clearing a date rewrites the keys that hold it, spread over the whole file;
// with the default cache each batch reads them from disk again and the purge grows
// much faster than the file. SQLite takes the memory only as pages are read.
inline constexpr int kPurgeCacheKb = 128 * 1024;

class RecallPurge {
public:
    // `days` is the form's 3-digit signed "Days:" value.
    RecallPurge(data::DataFiles& files, runtime::DayNumber today, int days);

    runtime::DayNumber cutoff() const { return m_cutoff; }
    // Works through contacts in physical order, clearing up to `records` at a time, at
    // least once and then until `budget` has passed, all in one transaction; false once
    // every contact has been seen (or the file cannot be written). The file has a page
    // cache of kPurgeCacheKb from the first step until then. Each commit costs a flush to
    // disk, so a batch is measured in time, well inside the time another station waits
    // for the write lock. A batch that is undone (its transaction cannot begin or its
    // commit fails) comes again at the next step; after data::kBatchAttempts of them in
    // a row the purge stops with "Record was not updated" and failed().
    bool step(int records, std::chrono::milliseconds budget = std::chrono::milliseconds(0));
    // All of it at once, in batches of kPurgeBudget with kPurgePause between them,
    // so that other stations' saves get their turn.
    void run();
    ~RecallPurge();  // gives the file its page cache back if the purge did not finish
    RecallPurge(const RecallPurge&) = delete;
    RecallPurge& operator=(const RecallPurge&) = delete;

    std::int64_t cleared() const { return m_cleared; }  // committed
    // Stopped with contacts left to clear (after the message).
    bool failed() const { return m_failed; }

private:
    data::DataFiles& m_files;
    runtime::DayNumber m_cutoff;
    storage::Position m_lastPosition = 0;
    bool m_done = false;
    bool m_failed = false;
    int m_failures = 0;                     // batches undone in a row
    storage::DataFile* m_cached = nullptr;  // the file given kPurgeCacheKb, until done
    void restoreCache();
    std::int64_t m_cleared = 0;
};

// "Set ReCall Date": the recall date in the Contacts buffer becomes today plus `days`
// and the record is written at once, with the other edits made so far. The contact's
// number is written as it is stored: a changed number reaches the file only through
// the form's save, which carries it into the contact's issues and work log.
void setRecallDate(data::DataFiles& files, runtime::DayNumber today, int days);

// "Set LCL": the last-call date in the buffer becomes today; nothing is written.
void setLastCall(data::DataFiles& files, runtime::DayNumber today);

}  // namespace vx::contacts
