#pragma once
// The company and name of every record of a file, each pair kept only as a 64-bit hash
// beside the record's position: what the import matches rows by company and name
// through, read once at its start instead of a lookup per row. A hash only says where
// to look: two pairs may share one, so a caller reads the record at each position it is
// given and compares it again.
//
// Memory: 16 bytes a record read at the start (one sorted array, its size known before
// it is read, so never grown), and a hash-map node (about 40 bytes) for each record added
// since; at 1,000,000 records that is 16 MB, and 4 MB more for 100,000 rows added.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/storage/data_file.h"

namespace vx::exchange {

// How the import compares names: `a` and `b` equal once every blank is taken out and
// ASCII letters are in lower case.
bool sameWithoutBlanks(std::string_view a, std::string_view b);

// The hash of a company and a name as stored or typed: the same for two pairs whose
// companies and names are sameWithoutBlanks.
using PairHash = std::uint64_t (*)(std::string_view company, std::string_view contact);
std::uint64_t pairHash(std::string_view company, std::string_view contact);
// Makes indexes loaded from now on use `hash` (a test forces collisions with it);
// returns the one used before.
PairHash replacePairHash(PairHash hash);

class CompanyNameIndex {
public:
    // Read in parts: start() empties the index, each record of the file then goes in
    // through add() (the caller reads only the two columns, in ascending position), and
    // finish() makes it ready to be asked.
    void start(storage::DataFile& file);
    void finish();
    bool loading() const { return m_loading; }
    void clear();
    // A record read while loading, or written since the load.
    void add(std::string_view company, std::string_view contact, storage::Position position);
    // Into `out` (replaced): the positions of the records whose pair has the hash of this
    // one, those read at the load first, each part in ascending order.
    void candidates(std::string_view company, std::string_view contact,
                    std::vector<storage::Position>& out) const;
    std::size_t size() const { return m_loaded.size() + m_added.size(); }
    // The highest position loaded or added (records are added at higher ones), or 0.
    storage::Position highest() const { return m_highest; }

private:
    PairHash m_hash = pairHash;
    std::vector<std::pair<std::uint64_t, storage::Position>> m_loaded;  // sorted
    std::unordered_multimap<std::uint64_t, storage::Position> m_added;
    storage::Position m_highest = 0;
    bool m_loading = false;
};

}  // namespace vx::exchange
