#pragma once
// The purge of old recall dates over a copy of the generated Contacts file, as the
// "Purge old RCL Dates" button's logic does it (contacts::RecallPurge) and as one SQL
// statement through the sqlite3 C API. Each run works on a fresh copy of the file,
// made and synced before the timing starts; both must leave the same recall dates.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace vx::bench {

struct PurgeCase {
    std::string master;           // the generated CONTACTS.TPS, only read
    std::string workRoot;         // where the copies go
    std::int64_t cutoff = 0;      // recall dates before this day are cleared
    std::int64_t expectLeft = 0;  // recall dates on or after it
};

// The median recall date of the master file as the cut-off. False with a reason.
bool findPurgeCutoff(PurgeCase& c, std::string& why);

// RecallPurge in its batches of kPurgeBudget with kPurgePause between them (the pauses
// count; the "pauses_s" counter says how much of the time they are), timed in turns with
// UPDATE Contacts SET RCDATE=0, _version=_version+1 WHERE RCDATE<>0 AND RCDATE<? with
// the same page cache; both on fresh copies, and both must leave the same file.
void purge(benchmark::State& state, const PurgeCase& c);

}  // namespace vx::bench
