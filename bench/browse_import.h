#pragma once
// The lead import over a copy of the generated Contacts file: a delivered LEADS.TPS of
// new numbered leads (made once from the generated contacts, numbered past them) added
// as the "Start" button's logic does it (transfer::LeadImport::run, its batches of
// kImportSlice with kImportPause between them) and as one INSERT ... SELECT of the same
// fields through the sqlite3 C API, with the same journal, synchronous level and page
// cache. Each run works on fresh copies; both must leave the same contacts.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace vx::bench {

struct ImportCase {
    std::string master;    // the generated CONTACTS.TPS, only read
    std::string leadsDir;  // where the lead file is made and kept
    std::string workRoot;  // where the copies go
    std::int64_t leads = 0;
};

// Makes `c.leadsDir`/LEADS.TPS with `c.leads` leads unless it is there. False with a
// reason.
bool ensureLeads(const ImportCase& c, std::string& why);

// Timed in turns: ours, and the INSERT ... SELECT as the baseline. Counters: batches,
// the time in pauses between them ("pauses_s"), in their commits ("commits_s") and the
// longest batch with its commit ("longest_batch_s": how long the window goes unpainted
// at most).
void importLeads(benchmark::State& state, const ImportCase& c);

}  // namespace vx::bench
