#pragma once
// The server driver's search index. A searched table carries two hidden columns the
// driver writes with every add and rewrite: _search_words, the words of the searched
// columns folded as the keys fold them (runtime::foldCaseAndAccents) and split where a
// letter or digit ends, each word led by a blank and the whole ended by one
// (" whitfield roofing 312 "); and _search_digits, the digits of each phone column
// (" 3125550187 "). A word's beginning is then `LIKE '% word%'`, a whole word
// `LIKE '% word %'` and digits anywhere in a number `LIKE '%0187%'`: the matching rules
// of the files' index, with no tokenizer or locale of the server's involved. pg_trgm's
// GIN indexes answer those LIKEs without reading the table. A row another tool added
// has no words (NULL) and is found at open by a small partial index.

#include <string>
#include <vector>

#include "data_file.h"

namespace vx::storage::pg {

inline constexpr const char* kSearchWords = "_search_words";
inline constexpr const char* kSearchDigits = "_search_digits";
inline constexpr const char* kTrigramExtension = "pg_trgm";

// The two texts of a record's entry.
std::string searchWordsText(const TableDef& def, const Record& rec);
std::string searchDigitsText(const TableDef& def, const Record& rec);

// The words of a folded text, split where a letter, digit or mark ends.
std::vector<std::string> searchTokens(const std::string& folded);

// The LIKE patterns of a query (bound, never part of the SQL): per word its beginning
// and its whole form; the digits' pattern, or "" when none. A word with no letters or
// digits matches nothing, as in the files' index.
struct SearchPatterns {
    std::vector<std::string> beginning, whole;
    std::string digits;
    bool nothing = false;  // a word that can match nothing: no record has every word
};
SearchPatterns searchPatterns(const SearchQuery& query);

}  // namespace vx::storage::pg
