#pragma once
// Realistic Contacts for the benchmarks: what a sales office's file looks like after
// years of use. Every key of the file is populated, with the empty values a real file
// has (contacts without a recall date, a phone or a last rep), a few lead categories of
// which "Hide" and "HOT" are rare, some 25 salesmen of unequal weight, most contacts
// in the office's home region, and three in ten imported over the past twelve weeks.
//
// A contact is a function of the seed and its number alone, so the same file comes out
// of every run, and a benchmark can make the contact that would follow the last one.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/runtime/day_number.h"
#include "platform/storage/error_codes.h"
#include "platform/storage/record.h"

namespace vx::bench {

inline constexpr std::uint64_t kDefaultSeed = 20240601;

class ContactGenerator {
public:
    // `today` anchors every date: recall dates lie around it, last calls before it.
    // It is fixed rather than the clock's, so that a file is the same whenever made.
    explicit ContactGenerator(std::uint64_t seed = kDefaultSeed,
                              runtime::DayNumber today = referenceDay());

    // Contact number `pid` (1 and up) in storage form: one value per column of the
    // Contacts layout, memos included; texts without trailing blanks and within their
    // widths. `out.position` and `out.version` are reset.
    void make(std::int64_t pid, storage::Record& out) const;

    runtime::DayNumber today() const { return m_today; }
    static runtime::DayNumber referenceDay();  // 15 January 2025

    // Planted duplicates (none unless set): `perMille` of the contacts are a second entry
    // of an earlier contact, as a second import makes them, each sharing one thing with
    // it in turns: its phone in another field and punctuation, its e-mail in capitals,
    // its company and name in other case, or its name with two letters
    // swapped and its city (an earlier contact with none of them is not copied).
    void plantDuplicates(int perMille) { m_plantPerMille = perMille; }
    // The contact `pid` is a planted copy of, or 0.
    std::int64_t originalOf(std::int64_t pid) const;

private:
    void makeOwn(std::int64_t pid, storage::Record& out) const;

    std::uint64_t m_seed;
    runtime::DayNumber m_today;
    int m_plantPerMille = 0;
};

struct GeneratedFile {
    std::string path;  // DIR/CONTACTS.TPS
    std::int64_t rows = 0;
    bool reused = false;       // the file was there with the rows asked for
    double seconds = 0;        // time spent generating (0 when reused)
    std::uintmax_t bytes = 0;  // size of the file on disk
};

// Called now and then while generating with the number of contacts written so far.
using GenerateProgress = std::function<void(std::int64_t written)>;

// Makes sure `directory` holds a CONTACTS.TPS of exactly `count` contacts numbered 1 to
// `count`: keeps a file that already has `count` records, otherwise replaces it with a
// freshly generated one (the directory is created when missing). Records are added
// through the storage driver in large transactions.
storage::Error ensureContacts(const std::string& directory, std::int64_t count,
                              GeneratedFile& result, const GenerateProgress& progress = {});

// Writes a new CONTACTS.TPS with contacts 1 to `count`, replacing any file there.
storage::Error generateContacts(const std::string& directory, std::int64_t count,
                                GeneratedFile& result, const GenerateProgress& progress = {},
                                const ContactGenerator& generator = ContactGenerator());

}  // namespace vx::bench
