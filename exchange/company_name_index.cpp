#include "exchange/company_name_index.h"

#include <algorithm>

namespace vx::exchange {

namespace {

PairHash g_spread = spreadBits;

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

std::uint64_t firmPart(std::string_view company) {
    // A byte no UTF-8 text holds after the company, so that "ab" + "c" and "a" + "bc" differ.
    return (mix(0xcbf29ce484222325ull, company) ^ 0xffu) * 0x100000001b3ull;
}

std::uint64_t pairHash(std::uint64_t firm, std::string_view contact) { return mix(firm, contact); }

std::uint64_t spreadBits(std::uint64_t h) {
    // FNV's low bits are its weakest: spread the high ones over them.
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 32);
}

std::uint64_t pairHash(std::string_view company, std::string_view contact) {
    return spreadBits(pairHash(firmPart(company), contact));
}

PairHash replacePairHash(PairHash hash) { return std::exchange(g_spread, hash); }

void CompanyNameIndex::start(storage::DataFile& file) {
    clear();
    m_spread = g_spread;
    if (const std::int64_t count = file.recordCount(); count > 0)
        m_loaded.reserve(size_t(count) + size_t(count) / 64);  // room for a few added meanwhile
    m_loading = true;
}

void CompanyNameIndex::startByKeys(storage::DataFile& file, storage::Position last) {
    start(file);
    m_firms.assign(size_t(last) + 1, 0);
    m_hasFirm.assign(size_t(last) + 1, false);
    m_highest = last;
}

void CompanyNameIndex::addFirm(std::string_view company, storage::Position position) {
    if (position <= 0 || size_t(position) >= m_firms.size()) return;
    m_firms[size_t(position)] = firmPart(company);
    m_hasFirm[size_t(position)] = true;
}

void CompanyNameIndex::addName(std::string_view contact, storage::Position position) {
    // A record removed between the two reads, or added past `last`, is left out.
    if (position <= 0 || size_t(position) >= m_firms.size() || !m_hasFirm[size_t(position)]) return;
    m_loaded.emplace_back(m_spread(pairHash(m_firms[size_t(position)], contact)), position);
}

void CompanyNameIndex::finish() {
    if (!m_loading) return;
    m_firms = {};
    m_hasFirm = {};
    // Placed by the top bits of the hash, about one record a bucket, rather than sorted:
    // a row's lookup then reads its bucket's start and an entry or two.
    int bits = 1;
    while (bits < 32 && (size_t(1) << bits) < m_loaded.size()) ++bits;
    m_shift = 64 - bits;
    m_starts.assign((size_t(1) << bits) + 1, 0);
    for (const auto& entry : m_loaded) ++m_starts[size_t(entry.first >> m_shift)];
    std::uint32_t end = 0;
    for (std::uint32_t& s : m_starts) s = end += s;  // each bucket's end, the last one's n
    std::vector<std::pair<std::uint64_t, storage::Position>> placed(m_loaded.size());
    for (const auto& entry : m_loaded) placed[--m_starts[size_t(entry.first >> m_shift)]] = entry;
    m_loaded = std::move(placed);
    m_loading = false;
}

void CompanyNameIndex::clear() {
    m_loaded.clear();
    m_loaded.shrink_to_fit();
    m_starts = {};
    m_added = {};
    m_addedCount = 0;
    m_firms = {};
    m_hasFirm = {};
    m_highest = 0;
    m_loading = false;
}

void CompanyNameIndex::add(std::string_view company, std::string_view contact,
                           storage::Position position) {
    if (m_loading)
        m_loaded.emplace_back(hash(company, contact), position);
    else
        putAdded(hash(company, contact), position);
    m_highest = std::max(m_highest, position);
}

void CompanyNameIndex::candidates(std::string_view company, std::string_view contact,
                                  std::vector<storage::Position>& out) const {
    out.clear();
    const std::uint64_t h = hash(company, contact);
    if (!m_starts.empty()) {
        const size_t bucket = size_t(h >> m_shift);
        for (std::uint32_t i = m_starts[bucket]; i < m_starts[bucket + 1]; ++i)
            if (m_loaded[i].first == h) out.push_back(m_loaded[i].second);
        std::sort(out.begin(), out.end());
    }
    const size_t loaded = out.size();
    if (!m_added.empty()) {
        const size_t mask = m_added.size() - 1;
        for (size_t i = size_t(h) & mask; m_added[i].second != 0; i = (i + 1) & mask)
            if (m_added[i].first == h) out.push_back(m_added[i].second);
    }
    std::sort(out.begin() + std::ptrdiff_t(loaded), out.end());
}

void CompanyNameIndex::putAdded(std::uint64_t h, storage::Position position) {
    if (position <= 0) return;  // no record is there
    if ((m_addedCount + 1) * 2 > m_added.size()) {
        std::vector<std::pair<std::uint64_t, storage::Position>> old(
            std::max<size_t>(1024, m_added.size() * 2));
        old.swap(m_added);
        m_addedCount = 0;
        for (const auto& [oh, op] : old)
            if (op != 0) putAdded(oh, op);
    }
    const size_t mask = m_added.size() - 1;
    size_t i = size_t(h) & mask;
    while (m_added[i].second != 0) i = (i + 1) & mask;
    m_added[i] = {h, position};
    ++m_addedCount;
}

}  // namespace vx::exchange
