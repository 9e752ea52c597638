#pragma once
// What the import does with one column of a file: which field it goes to (guessed from
// the column's header, changeable) and how its text becomes the field's value, checked
// against the field before anything is written.
//
// Texts lose their surrounding blanks. Phones (the fields the forms show through the
// phone picture) keep their digits only, except a number from outside North America
// ("+49 (0)30 1234-567", "0049 ..."), which keeps its "+" and country code as written,
// without the trunk "(0)" (as "+" and its digits when that is too long); anything but
// digits, blanks and ()+-./ in a phone is refused. Dates are read in the chosen order of day, month
// and year, or as ISO 8601 (yyyy-mm-dd, what the export writes) whatever the order; two-digit years
// fall in 1950..2049 as in a date entry; a date that does not exist is refused. Times are read as
// h:mm, h:mmAM/PM, h:mm:ss or h:mm:ss.hh. Numbers take an optional sign, digits and a point, within
// the field's digits. A text longer than its field, or a memo larger than its size, is refused or
// cut as chosen, and a cut says so: nothing is cut silently. (The import keeps a refused value in
// the contact's Remarks: see prepareRow.)

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/record_buffer.h"

namespace vx::exchange {

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// The order `dates` are written in when they say: a first part over 12 means day
// first, a second part over 12 month first (the first date that tells); none otherwise.
std::optional<DateOrder> proposeDateOrder(const std::vector<std::string_view>& dates);
// Keep: a text too long is refused by its field and kept whole in Remarks by the import.
enum class TooLong { Keep, Cut };

// What a column goes to besides a field: nowhere, a line of Remarks ("Header: value"),
// or a part of the contact's name (the parts are joined, first, middle, last, into the
// contact when no column gives the whole name).
inline constexpr int kLeftOutColumn = -1;
inline constexpr int kRemarksColumn = -2;
inline constexpr int kFirstNameColumn = -3;
inline constexpr int kMiddleNameColumn = -4;
inline constexpr int kLastNameColumn = -5;

// The field index (in `def`) for each column of `header`, or one of the k...Column
// values above. A header matches a field by its name ("COMPANY", "CON:COMPANY"), by the
// caption the windows show it with ("Company", "Ph1", "Email") or by the words other
// programs use: the English, German and French contact exports of the common mail and
// office suites ("Business Street", "Telefon geschäftlich", "Rue (bureau)"), the common
// webmail's ("Given Name", "E-mail 1 - Value", "Organization 1 - Name"), a mail client's
// address book ("Primary Email", "Mobile Number"), a CRM's ("Account Name", "Mailing
// City"), ignoring case, blanks and punctuation. Each field is taken by the column that
// names it most surely (a mobile before a home phone for Ph2), the first of equals; a
// number field is never given a column whose `sample` values are not numbers. Any other
// column goes to Remarks, so that nothing of the file is lost unless the user leaves it
// out.
std::vector<int> guessMapping(const std::vector<std::string>& header, const data::FileDef& def,
                              const std::vector<std::vector<std::string>>& sample = {});

// What a column can be mapped to in the mapping step: every field and memo of `def` but
// the hidden ones, in record order.
std::vector<int> importableFields(const data::FileDef& def);

// The caption of a field as the windows show it ("Company", "Ph1"); its column name
// for a field no window names.
std::string fieldCaption(const data::FileDef& def, int field);

// A phone's extension as other programs write it ("555-0123 x204", "ext. 12", a tel:
// URI's ";ext=102") split off into `extension`, the rest into `number`; false when
// there is none.
bool splitExtension(std::string_view text, std::string& number, std::string& extension);

// Whether the forms show `field` as a phone.
bool isPhoneField(const data::FieldDef& field);

struct FieldResult {
    bool ok = true;        // false: the value was refused and the buffer is unchanged
    bool cut = false;      // the value was cut to fit
    bool tooLong = false;  // refused for its length alone
    std::string reason;
};

// Sets `field` of `buffer` from `text` as described above; `quoted` (a CSV field in
// quotes, whose blanks are meant, as the export writes a text with leading blanks) keeps
// a text's leading blanks.
FieldResult setFieldFromText(data::RecordBuffer& buffer, int field, std::string_view text,
                             DateOrder order, TooLong tooLong, bool quoted = false);

}  // namespace vx::exchange
