#pragma once
// The SQLite driver's search index: what it holds for a record and how a query is put
// to it. The index is an FTS5 table in the data file itself ("_search"): its words
// column holds the texts of the searched columns folded as the keys fold them
// (runtime::foldCaseAndAccents, which the query's words go through too), so that the
// index and the keys call the same texts equal; the engine's unicode61 tokenizer only
// splits them into words (its own folding, remove_diacritics 2, changes nothing more
// in a folded text, and folds what a user types in a sqlite3 shell); its digits column holds, for
// each phone column, the digits of the number and every ending of them, so that a
// prefix query finds digits anywhere in the number whatever its punctuation. Any
// sqlite3 shell with FTS5 reads it. "_search_state" holds the stamp that tells whether
// the index saw the file's last change.

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "data_file.h"

namespace vx::storage::sqlite {

inline constexpr const char* kSearchTable = "_search";
inline constexpr const char* kSearchState = "_search_state";
// As sqlite_master keeps it: a table of that name with other text is not this program's.
inline constexpr const char* kSearchCreate =
    "CREATE VIRTUAL TABLE \"_search\" USING fts5(words, digits, "
    "tokenize = 'unicode61 remove_diacritics 2', prefix = '2 3')";
inline constexpr const char* kSearchStateCreate =
    "CREATE TABLE \"_search_state\"(base INTEGER NOT NULL, commits INTEGER NOT NULL)";

// Whether a table of the file's schema is one the index is made of (FTS5 names its
// shadow tables after the index).
bool isSearchTable(const std::string& name);

// The two texts of a record's entry.
std::string searchWords(const TableDef& def, const Record& rec);
std::string searchDigits(const TableDef& def, const Record& rec);

// The FTS5 query for a search: each word a quoted prefix (a quote doubled, so no text
// typed can be read as an operator), the words all required; the digits another way
// to match. Empty when there is nothing to look for. Without `beginnings`, whole words
// only (and no digits).
std::string searchMatch(const SearchQuery& query, bool beginnings = true);

// A query matching more records than this is not ranked: its whole words come first.
inline constexpr int kRankedAtMost = 2000;

// The file change counter in the header: SQLite adds one at every transaction that
// changes the file, whoever makes it. Read through the engine's own handle of the file,
// under the lock of the read or write running: a second handle of our own would drop
// the process's locks on the file when closed.
Error readChangeCounter(sqlite3* db, const char* schema, std::uint32_t& counter);

}  // namespace vx::storage::sqlite
