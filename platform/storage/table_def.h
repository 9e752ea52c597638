#pragma once
// What the storage driver knows of a file: its columns and its keys, in order. It knows
// nothing of what the columns mean; the data dictionary builds these descriptions.

#include <cstdint>
#include <string>
#include <vector>

namespace vx::storage {

enum class ColumnType {
    Text,     // at most maxChars characters, stored without trailing blanks
    Integer,  // day numbers, time numbers, decimals in units of their last place, long, short
};

// How a column takes part in the file's search index: its words, or its words and the
// digits of a phone number (found whatever the punctuation on either side).
enum class Search { None, Words, Phone };

struct ColumnDef {
    std::string name;  // column name on disk, the field name without its prefix ("PID")
    ColumnType type = ColumnType::Text;
    int maxChars = 0;   // Text: width in characters (memos: maximum size)
    bool memo = false;  // memos are skipped by reads that ask for no memos
    Search search = Search::None;
    // The layout version that added the column: a file of an older version may lack it
    // (its upgrade adds it; a file only read reads it as empty).
    int since = 1;
};

struct KeyPart {
    int column = 0;  // index into TableDef::columns
    bool descending = false;
};

struct KeyDef {
    std::string
        name;  // registered name, e.g. "con:KeyPID"; the index is named after the part after ':'
    std::vector<KeyPart> parts;
    bool unique = false;
    bool excludesEmpty = false;     // no entry for a record whose key columns are all empty
    std::string indexName() const;  // "KeyPID"
};

// What each layout version brought, as the steps that bring a file of the version before
// it up: both drivers walk the same ladder when they open an older file for writing.
enum class LayoutStep {
    // Version 2: case-insensitive key texts held folded in hidden columns, the keys made on
    // the folds.
    FoldedKeys,
    // Every version: the columns whose ColumnDef::since it is, with the keys over them
    // (version 3: the contact's import date and its key).
    AddedColumns,
};
struct LayoutStepTo {
    int version;  // the version the step brings the file to
    LayoutStep step;
};
// The steps from layout version `from` up to `to`, oldest first (version 1 is the first
// layout; 0 is a file that records no version).
std::vector<LayoutStepTo> layoutSteps(int from, int to);

struct TableDef {
    std::string label;     // table name ("Contacts")
    std::string fileName;  // name on disk as the layouts give it ("CONTACTS"); default extension
                           // added by the driver
    std::vector<ColumnDef> columns;
    std::vector<KeyDef> keys;
    // 2: case-insensitive key texts held folded; 3: the columns of `since` 3 (the contact's
    // import date and its key)
    int schemaVersion = 3;

    int columnIndex(std::string_view name) const;         // case-insensitive; -1 when unknown
    int keyIndex(std::string_view registeredName) const;  // case-insensitive; -1 when unknown
    bool searched() const;  // whether any column takes part in a search index
};

}  // namespace vx::storage
