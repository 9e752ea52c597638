#pragma once
// The company and name of every record of a file, each pair kept only as a 64-bit hash
// beside the record's position: what the import matches rows by company and name
// through, read once at its start instead of a lookup per row. A hash only says where
// to look: two pairs may share one, so a caller reads the record at each position it is
// given and compares it again.
//
// Memory: 16 bytes a record read at the start (one array, its size known before it is
// read, so never grown) and 4 to 8 bytes a record of buckets over it, and 32 to 64 bytes
// for each record added since (a table of 16-byte slots, at most half of them used); at
// 1,000,000 records that is 20 MB, and 2 to 4 MB more for 65,000 rows added. While it is read, 8
// bytes a record more, and 16 while it is put into its buckets.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/storage/data_file.h"

namespace vx::exchange {

// How the import compares names: `a` and `b` equal once every blank is taken out and
// ASCII letters are in lower case.
bool sameWithoutBlanks(std::string_view a, std::string_view b);

// The hash of a company and a name as stored or typed: the same for two pairs whose
// companies and names are sameWithoutBlanks. It is made in two parts, so that a file's
// companies and its names can be read apart: firmPart(company), continued by the name,
// then spread by a last step (PairHash).
std::uint64_t firmPart(std::string_view company);
std::uint64_t pairHash(std::uint64_t firm, std::string_view contact);
std::uint64_t pairHash(std::string_view company, std::string_view contact);
// The last step of the hash: spreads the bits of the two parts mixed.
using PairHash = std::uint64_t (*)(std::uint64_t mixed);
std::uint64_t spreadBits(std::uint64_t mixed);
// Makes indexes loaded from now on use `hash` as the last step (a test forces
// collisions with it); returns the one used before.
PairHash replacePairHash(PairHash hash);

class CompanyNameIndex {
public:
    // Read in parts: start() empties the index, each record of the file then goes in
    // through add() (the caller reads only the two columns, in ascending position), and
    // finish() makes it ready to be asked.
    void start(storage::DataFile& file);
    // Or read from the two keys, each of which holds its field and the position of every
    // record (no record itself is read): every record up to `last` goes in through
    // addFirm(), then through addName(), in any order; records past `last` are left
    // to add() once finished.
    void startByKeys(storage::DataFile& file, storage::Position last);
    void addFirm(std::string_view company, storage::Position position);
    void addName(std::string_view contact, storage::Position position);
    void finish();
    bool loading() const { return m_loading; }
    void clear();
    // A record read while loading, or written since the load.
    void add(std::string_view company, std::string_view contact, storage::Position position);
    // Into `out` (replaced): the positions of the records whose pair has the hash of this
    // one, those read at the load first, each part in ascending order.
    void candidates(std::string_view company, std::string_view contact,
                    std::vector<storage::Position>& out) const;
    std::size_t size() const { return m_loaded.size() + m_addedCount; }
    // The highest position loaded or added (records are added at higher ones), or 0.
    storage::Position highest() const { return m_highest; }

private:
    std::uint64_t hash(std::string_view company, std::string_view contact) const {
        return m_spread(pairHash(firmPart(company), contact));
    }
    PairHash m_spread = spreadBits;
    // Read at the load, by bucket: those of bucket b (the hash's top bits) are
    // [m_starts[b], m_starts[b + 1]).
    std::vector<std::pair<std::uint64_t, storage::Position>> m_loaded;
    std::vector<std::uint32_t> m_starts;
    int m_shift = 63;
    // While read from the keys: by position, each company's part of the hash, and
    // whether the record was in the company's key (8 bytes and a bit a record, freed
    // when finished).
    std::vector<std::uint64_t> m_firms;
    std::vector<bool> m_hasFirm;
    // Written since the load: (hash, position) in slots found from the hash's low bits
    // and the ones after it (position 0 for a free slot), at most half of them used, so
    // that a row looks in one or two slots side by side where a hash map's nodes lay
    // anywhere in memory.
    std::vector<std::pair<std::uint64_t, storage::Position>> m_added;
    std::size_t m_addedCount = 0;
    void putAdded(std::uint64_t h, storage::Position position);
    storage::Position m_highest = 0;
    bool m_loading = false;
};

}  // namespace vx::exchange
