/*
 * Finds records by company and contact through a hash of both, ignoring blanks and ASCII case.
 * Records read between start() and finish() go into an array that finish() sorts for binary
 * search; later ones go into a hash map, so the array need not be sorted again. candidates() joins
 * the hits of both and relies on finish() having run.
 */
#include "exchange/company_name_index.h"

#include <algorithm>
#include <limits>

namespace vx::exchange {

namespace {

PairHash g_hash = pairHash;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// FNV-1a over the bytes as compared, without building the text compared.
std::uint64_t mix(std::uint64_t h, std::string_view s) {
    // Must skip and fold the same characters as sameWithoutBlanks(), or equal names would get
    // different hashes and never be found.
    for (const char c : s) {
        if (isBlank(c)) continue;
        h ^= std::uint8_t(lower(c));
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace

bool sameWithoutBlanks(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && isBlank(a[i])) ++i;
        while (j < b.size() && isBlank(b[j])) ++j;
        // Trailing blanks are skipped by now, so "A b " equals "ab", while "ab" and "abc" differ
        // because only one side has ended.
        if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
        if (lower(a[i]) != lower(b[j])) return false;
        ++i;
        ++j;
    }
}

std::uint64_t pairHash(std::string_view company, std::string_view contact) {
    std::uint64_t h = mix(0xcbf29ce484222325ull, company);
    // A byte no UTF-8 text holds between the two, so that "ab" + "c" and "a" + "bc" differ.
    h = (h ^ 0xffu) * 0x100000001b3ull;
    h = mix(h, contact);
    // FNV's low bits are its weakest: spread the high ones over them.
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 32);
}

PairHash replacePairHash(PairHash hash) { return std::exchange(g_hash, hash); }

void CompanyNameIndex::start(storage::DataFile& file) {
    clear();
    // Taken once per load: the index keeps hashing with this function even if replacePairHash() is
    // called later, so stored and asked hashes agree.
    m_hash = g_hash;
    // A count of 1,000,000 reserves 1,015,625 entries; zero or less reserves nothing.
    if (const std::int64_t count = file.recordCount(); count > 0)
        m_loaded.reserve(size_t(count) + size_t(count) / 64);  // room for a few added meanwhile
    m_loading = true;
}

void CompanyNameIndex::finish() {
    if (!m_loading) return;
    std::sort(m_loaded.begin(), m_loaded.end());
    m_loading = false;
}

void CompanyNameIndex::clear() {
    m_loaded.clear();
    m_loaded.shrink_to_fit();
    m_added.clear();
    m_highest = 0;
    m_loading = false;
}

void CompanyNameIndex::add(std::string_view company, std::string_view contact,
                           storage::Position position) {
    if (m_loading)
        m_loaded.emplace_back(m_hash(company, contact), position);
    else
        m_added.emplace(m_hash(company, contact), position);
    m_highest = std::max(m_highest, position);
}

void CompanyNameIndex::candidates(std::string_view company, std::string_view contact,
                                  std::vector<storage::Position>& out) const {
    out.clear();
    const std::uint64_t h = m_hash(company, contact);
    // Pairs sort by hash, then position, so the lowest possible position leads to the first entry
    // with this hash.
    auto at = std::lower_bound(m_loaded.begin(), m_loaded.end(),
                               std::pair{h, std::numeric_limits<storage::Position>::min()});
    for (; at != m_loaded.end() && at->first == h; ++at) out.push_back(at->second);
    const size_t loaded = out.size();
    const auto [from, to] = m_added.equal_range(h);
    for (auto it = from; it != to; ++it) out.push_back(it->second);
    // The map gives equal keys in no set order, so the added part is sorted by itself, behind the
    // loaded one.
    std::sort(out.begin() + std::ptrdiff_t(loaded), out.end());
}

}  // namespace vx::exchange
