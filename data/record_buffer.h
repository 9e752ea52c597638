#pragma once
// The record buffer of one file: the record the program reads into and writes from,
// with its memos, and typed access to its fields.
//
// Values are kept in storage form (storage::Record, one value per column): texts without
// trailing blanks, dates, times, decimals (in units of their last place), longs and
// shorts as integers. Every setter keeps a field within what it can hold: texts are cut
// to their width in characters (never inside a UTF-8 character), memos to their maximum
// size in bytes, and a number that does not fit its field is refused (false, buffer
// unchanged), never wrapped or cut.
//
// Conversions between types, as an assignment of one field to another does them:
// - number to text: its digits, a '-' for a negative, a '.' and exactly `places`
//   digits for a decimal with places; left-aligned, no padding ("12345"). A number
//   with more characters than the text field is wide is refused.
// - text to number: the text without surrounding blanks must be a number
//   ([+-]digits[.digits]); any other text, the empty one included, reads as 0.
//   A number too large for any field is refused.
// - number to number: a decimal target keeps its places, rounding half away from zero;
//   the whole-number types (date, time, long, short) drop the fraction.
// - text to text: cut to the target's width; a wider target pads on reading.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/dictionary.h"
#include "platform/storage/record.h"

namespace vx::data {

// A field named by its column index (`con::RCDATE`) or by its name, ignoring case
// ("con:RcDate", "con:Memo").
class FieldArg {
public:
    FieldArg(int index) : m_index(index) {}
    FieldArg(std::string_view name) : m_name(name), m_byName(true) {}
    FieldArg(const char* name) : m_name(name), m_byName(true) {}
    FieldArg(const std::string& name) : m_name(name), m_byName(true) {}

    // The column index in `def`, or -1 when there is no such field.
    int resolve(const FileDef& def) const {
        if (m_byName) return def.indexOf(m_name);
        return def.isValidField(m_index) ? m_index : -1;
    }

private:
    int m_index = -1;
    std::string_view m_name;
    bool m_byName = false;
};

class RecordBuffer {
public:
    // A cleared buffer of the file.
    explicit RecordBuffer(const FileDef& def);
    RecordBuffer(const RecordBuffer&) = delete;  // one buffer per file; copy with snapshot()
    RecordBuffer& operator=(const RecordBuffer&) = delete;

    const FileDef& def() const { return *m_def; }
    // The record in storage form, for the driver to read into and write from. Values
    // must be of their column's type; texts should carry no trailing blanks.
    storage::Record& record() { return m_record; }
    const storage::Record& record() const { return m_record; }
    storage::Position position() const { return m_record.position; }

    // Every field to its empty value (blank text, 0), memos emptied, and no position or
    // version: the buffer no longer holds a record of the file.
    void clear();

    // Column index of a field by name (ignoring case), or -1.
    int indexOf(std::string_view name) const { return m_def->indexOf(name); }

    // Text without trailing blanks; a number field gives its digits (see above).
    // Unknown field: "".
    std::string text(FieldArg f) const;
    // A text field at exactly its width in characters (blank-padded); other fields as
    // text().
    std::string padded(FieldArg f) const;
    // Assigns a text with conversion: cut to a text field's width, to a memo's size, or
    // read as a number into a number field. False (unchanged) for an unknown field or a
    // number that does not fit.
    bool setText(FieldArg f, std::string_view value);

    // Any field read as a whole number: numbers as they are (a decimal without its
    // fraction), text as described above. Unknown field: 0.
    std::int64_t number(FieldArg f) const;
    // Assigns a whole number with conversion (digits into text fields); false
    // (unchanged) when it does not fit the field or the field is unknown.
    bool setNumber(FieldArg f, std::int64_t value);

    // Typed forms of number()/setNumber() for date, time, long and short fields.
    // Dates hold day numbers 0..3652059 (0 = no date, 3652059 = 31 December 9999),
    // times 0..8640000 (0 = no time), longs 32 bits, shorts 16 bits.
    std::int64_t date(FieldArg f) const { return number(f); }
    bool setDate(FieldArg f, std::int64_t day) { return setNumber(f, day); }
    std::int64_t time(FieldArg f) const { return number(f); }
    bool setTime(FieldArg f, std::int64_t time) { return setNumber(f, time); }
    std::int64_t longValue(FieldArg f) const { return number(f); }
    bool setLong(FieldArg f, std::int64_t value) { return setNumber(f, value); }
    std::int64_t shortValue(FieldArg f) const { return number(f); }
    bool setShort(FieldArg f, std::int64_t value) { return setNumber(f, value); }

    // A decimal field in units of its last place (WRK:ET 1.50 is 150); other fields as
    // number().
    std::int64_t decimal(FieldArg f) const;
    // Sets a decimal field from units of its last place; false (unchanged) when the
    // value has more digits than the field holds. Other fields as setNumber().
    bool setDecimal(FieldArg f, std::int64_t units);

    // The field as the value windows and reports show: a memo or text as memo() and
    // text() give it, a decimal at its places, any other number as it is.
    runtime::Value value(FieldArg f) const;

    // A memo's text, exactly as stored; other fields as text().
    std::string memo(FieldArg f) const;
    // Sets a memo, cut to its maximum size in bytes; other fields as setText().
    bool setMemo(FieldArg f, std::string_view value) { return setText(f, value); }

    // A copy of the whole record: every field and memo, the position and the version.
    struct Snapshot {
        const FileDef* file = nullptr;
        storage::Record record;
    };
    Snapshot snapshot() const { return {m_def, m_record}; }
    // Puts a snapshot back; false (unchanged) when it was taken of another file.
    bool restore(const Snapshot& s);

    // Whether every field and memo holds the same value; position and version are not
    // compared. False for buffers or snapshots of different files.
    bool sameValues(const RecordBuffer& other) const;
    bool sameValues(const Snapshot& s) const;

private:
    friend bool assign(RecordBuffer&, FieldArg, const RecordBuffer&, FieldArg);

    const FileDef* m_def;
    storage::Record m_record;
};

// Assigns one field to another with the conversion their types call for (see above):
// ISS:CONPID from CON:PID writes the digits, CON:RCDATE from TLC:RCL reads the text as
// a day number, CON:CONTACT from TLC:CON cuts to 30 characters. False (destination
// unchanged) when either field is unknown or the value does not fit. The buffers may
// be the same one.
bool assign(RecordBuffer& dst, FieldArg dstField, const RecordBuffer& src, FieldArg srcField);

}  // namespace vx::data
