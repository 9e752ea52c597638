#pragma once
// The search box's logic: what the user typed made into terms for the files' search
// indexes, the contacts found (through the issues and work records too, when asked),
// and for each what matched, in which field, and how well. Works through the storage
// interface only, so that another driver answers with its own index.
//
// Equal for the search is what the keys call equal: runtime::foldCaseAndAccents (case
// folded, accents taken off), which the index holds its words in and the query's words
// go through. searchFold() is that folding, so that the field and the tier of a hit
// agree with what the index found.

#include <string>
#include <string_view>
#include <vector>

#include "data/data_files.h"
#include "platform/storage/data_file.h"

namespace vx::data {

std::string searchFold(std::string_view text);

// The words typed (split where a letter or digit ends, at most kMaxSearchWords of them),
// and, when the text is a phone number (digits and phone punctuation only), its digits.
struct SearchTerms {
    std::vector<std::string> words;
    std::string digits;
    bool empty() const { return words.empty() && digits.empty(); }
};
SearchTerms searchTerms(std::string_view typed);
inline constexpr size_t kMaxSearchWords = 8;

struct ContactHit {
    storage::Record contact;
    std::string field;    // where it matched: "Company", "Phone 2", "Remarks", "Issue" ...
    std::string snippet;  // that field's text, around the match for a long one
    bool hidden = false;  // the lead category "Hide"
    // 0: a field is what was typed (or the whole number); 1: whole words (or the
    // number's last digits); 2: beginnings of words, digits elsewhere in a number.
    int tier = 2;
};

class ContactSearch {
public:
    explicit ContactSearch(DataFiles& files) : m_files(files) {}

    // The contacts matching `typed`, best first, at most `limit`. The file managers of
    // Contacts (and Issue, Work with `issuesAndWork`) must be open (a file that cannot
    // be opened has been told through the error manager). On failure `out` is empty.
    storage::Error find(std::string_view typed, bool issuesAndWork, int limit,
                        std::vector<ContactHit>& out);

private:
    DataFiles& m_files;
};

// The label a hit names a field of Contacts by.
std::string searchFieldLabel(int column);

}  // namespace vx::data
