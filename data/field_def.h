#pragma once
// The dictionary's description of one field and one key of a data file. Instances are
// built once from the layout tables (dictionary.cpp) and never change.

#include <string>
#include <vector>

namespace vx::data {

enum class FieldType {
    Text,     // exactly its width in characters, left-aligned, blank-padded
    Date,     // day number, 0 = no date
    Time,     // hundredths of a second after midnight plus one, 0 = no time
    Decimal,  // exact signed decimal, held in units of its last place
    Long,     // signed 32-bit
    Short,    // signed 16-bit
    Memo,     // variable-length text of at most its maximum size; not in the record image
};

struct FieldDef {
    std::string name;    // full name, prefix and upper-case name: "CON:PID"
    std::string column;  // the name without its prefix, also the column on disk: "PID"
    FieldType type = FieldType::Text;
    int bytes = 0;         // bytes in the record image (0 for a memo)
    int offset = 0;        // where it lies in the record image (0 for a memo)
    int width = 0;         // Text: width in characters
    int digits = 0;        // Decimal: total digits, 2 * bytes - 1
    int places = 0;        // Decimal: digits after the point
    int maxSize = 0;       // Memo: maximum size in bytes
    std::string exprName;  // the name expressions know it by: "con:REMARKS" (memos), else `name`
    // Set by the program alone (the day a contact was imported): no file brings it in and
    // no export writes it.
    bool stamped = false;
    int since = 1;  // the layout version that added the field

    bool isMemo() const { return type == FieldType::Memo; }
    // Text and memo hold characters; every other type holds a whole number.
    bool isTextual() const { return type == FieldType::Text || type == FieldType::Memo; }
};

struct KeyComponent {
    int field = 0;  // index of a record field (never a memo) in its FileDef
    bool descending = false;
};

struct KeyDef {
    std::string name;  // registered name, shown in messages: "con:KeyPID"
    std::vector<KeyComponent> components;
    bool unique = false;
    bool caseInsensitive = true;  // every key of the system compares text without case
    bool excludesEmpty = false;   // no entry for a record whose key fields are all empty
    bool autoNumber = false;      // the last component receives the next free number

    // The field that auto-numbering fills (the last component), or -1.
    int autoNumberField() const {
        return autoNumber && !components.empty() ? components.back().field : -1;
    }
};

}  // namespace vx::data
