#pragma once
// The duplicate finder: the pairs of contacts that are likely one person, and why.
// Two contacts pair when they share
//   - a phone number in any phone field (TP1, TP2, FAX, WRKPH, SPOUSEWRKPH), compared by
//     its digits alone, numbers of fewer than kMinPhoneDigits digits left out;
//   - an e-mail address, case folded;
//   - company and contact name, both folded as the keys fold them (runtime::foldedKey's
//     case- and accent-free part) and without blanks;
//   - a contact name close to the other's (restricted Damerau-Levenshtein distance within
//     nameTolerance() of the shorter name) in the same company or the same city.
// Names are compared inside a block (one company, one city) only. A block's distinct
// names are sorted and each is compared with the kNameWindow names that follow it, then
// again in the order of the names read backwards (a slip early in a name leaves its end
// alike): in a block of up to kNameWindow + 1 names that is every pair, and in a city of
// a hundred thousand contacts the work stays linear (two names that differ near both
// their beginning and their end there may not be compared).
//
// Contacts linked by pairs, however indirectly, are one group; a set of contacts sharing
// one value pairs each with the first of them (lowest number), not every two.
//
// Works through the storage interface only: the contacts are read by their number key a
// page at a time, and the results go to DuplicateResults. Long work in steps: step()
// does a slice and answers whether there is more, so a window keeps painting and takes
// a Cancel between two slices.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/duplicate_results.h"
#include "data/duplicate_rules.h"
#include "platform/storage/data_file.h"

namespace vx::data {

inline constexpr int kMinPhoneDigits = 7;
inline constexpr int kNameWindow = 200;

class DuplicateFinder {
public:
    enum class State { Running, Complete, Failed, Cancelled };

    // Reads `contacts` (open) and writes the results in a new folder under
    // `resultsParent` (the system's temporary folder when empty).
    explicit DuplicateFinder(storage::DataFile& contacts, std::string resultsParent = {});
    ~DuplicateFinder();
    DuplicateFinder(const DuplicateFinder&) = delete;
    DuplicateFinder& operator=(const DuplicateFinder&) = delete;

    // Does work for about `slice`; false once complete, failed or cancelled.
    bool step(std::chrono::milliseconds slice);
    // Runs to the end in one go (tests, benchmarks); true when complete.
    bool run();
    // Stops a running finder and removes what it wrote.
    void cancel();

    State state() const { return m_state; }
    const storage::Error& error() const { return m_error; }
    // 0 to 100, and what is being done ("Reading contacts", "Comparing names", ...).
    int percent() const;
    std::string doing() const;

    std::int64_t contactsRead() const;
    // The results once complete (the finder keeps none after).
    std::unique_ptr<DuplicateResults> takeResults();

    struct Work;  // the contacts as read and the pairs found so far

private:
    bool fail(storage::Error e);

    State m_state = State::Running;
    storage::Error m_error;
    std::unique_ptr<Work> m_work;
    std::unique_ptr<DuplicateResults> m_results;
};

}  // namespace vx::data
