/*
 * Turns the cells of an imported table into typed record fields, and guesses from the header which
 * column belongs to which field. guessMapping() asks named() for the field of each header, which
 * looks through the file's own names, then knownNames(), then otherPrograms(), and gives each
 * field to its best ranked column. setFieldFromText() converts one cell by the type of its field
 * and reports a refusal or a cut as a FieldResult. guessMapping() also uses it on sample rows, so
 * a change in what a number field accepts changes the mapping as well. The name tables are built
 * once and only read afterwards.
 */
#include "exchange/import_fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>

#include "exchange/region_codes.h"
#include "platform/runtime/day_number.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/text.h"
#include "platform/runtime/time_number.h"

namespace vx::exchange {

namespace {

using data::FieldType;

// Field column, caption, then other names, all as normalize() leaves them.
struct Names {
    // Only the caption is normalized when a header is compared; the words in `others` are compared
    // as they stand, so one written with a capital, blank or hyphen would never match.
    const char* column;
    const char* caption;
    std::vector<const char*> others;
};

// Read in both directions: fieldCaption() takes the caption for a column, and named() finds the
// column for a caption or word. The first match in table order wins, so a word listed under two
// columns goes to the upper one where the file has both.
const std::vector<Names>& knownNames() {
    static const std::vector<Names> names = {
        {"PID", "PID", {"number", "no", "id", "contactnumber", "customernumber"}},
        {"SID", "SID", {"shortid"}},
        {"CONTACT", "Contact", {"name", "fullname", "contactname", "displayname"}},
        {"COMPANY", "Company", {"organization", "organisation", "org", "firm", "business"}},
        {"AD1", "Ad1", {"address", "address1", "street", "streetaddress", "addressline1"}},
        {"AD2", "Ad2", {"address2", "addressline2", "extendedaddress", "suite"}},
        {"CITY", "City", {"town", "locality"}},
        {"STATE", "State", {"region", "province"}},
        {"ZIP", "Zip", {"zipcode", "postalcode", "postcode", "postal"}},
        {"TP1", "Ph1", {"phone", "phone1", "telephone", "tel", "workphone", "businessphone"}},
        {"TP1E", "Ext", {"ext1", "extension", "phoneextension"}},
        {"TP2", "Ph2", {"phone2", "mobile", "cell", "cellphone", "mobilephone"}},
        {"TP2E", "Ext2", {"extension2"}},
        {"FAX", "Fax", {"faxnumber", "businessfax"}},
        {"FAXE", "FaxExt", {}},
        {"EMAIL", "Email", {"emailaddress", "mail", "email1"}},
        {"USER1", "Salesman", {"salesperson"}},
        {"USER2", "Lead", {"source", "leadsource"}},
        {"LEADCAT", "Cat", {"category", "leadcategory"}},
        {"RCDATE", "RCL Date", {"recalldate", "recall"}},
        {"RCLTIME", "RCL Time", {"recalltime"}},
        {"LCL", "LastCall", {"lastcalldate", "lastcontact"}},
        {"LASTREP", "Rep", {"lastrep"}},
        {"STATUS", "Status", {}},
        {"DOB", "DOB", {"birthday", "dateofbirth", "birthdate"}},
        {"REMARKS", "Remarks", {"notes", "note", "comment", "comments"}},
        {"MEMO", "Memo", {}},
        // Captions for every other field, so that the export's header names them all alike.
        {"PRISSN", "Pri SSN", {}},
        {"COBORDOB", "Co Bor DOB", {}},
        {"COBORNAME", "Co Bor Name", {}},
        {"COBORSSN", "Co Bor SSN", {}},
        {"EMP", "Emp", {"employer"}},
        {"WRKPH", "Work Ph", {}},
        {"COBORHOMEPH", "Co Bor Home Ph", {}},
        {"COBORWRKPH", "Co Bor Work Ph", {}},
        {"SPOUSEWRKPH", "Spouse Work Ph", {}},
        {"USER3", "User 3", {}},
        {"USER4", "User 4", {}},
        {"USER5", "User 5", {}},
        {"USER6", "User 6", {}},
        {"STATUSMEMO", "Status Memo", {}},
    };
    return names;
}

// Lower case without blanks and punctuation: "E-mail" and "e mail" are "email".
std::string normalize(std::string_view s) {
    std::string out;
    // Bytes from 0x80 up are kept so that UTF-8 letters survive. Lowering byte by byte does not
    // fold an accented capital, which is why otherPrograms() lists one French heading with both
    // forms of its first letter.
    for (const char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80)
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Nine characters at most, so the value cannot overflow an int. The whole text must be the number:
// "12a", "+5" and " 5" fail. `out` may already be changed when the result is false, as "12a"
// leaves 12 in it.
bool parseInt(std::string_view s, int& out) {
    if (s.empty() || s.size() > 9) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Gives at least one part, and an empty one between adjoining separators: "1//2" is "1", "" and
// "2". The parts are views into `s`, which must outlive them.
std::vector<std::string_view> splitAny(std::string_view s, std::string_view separators) {
    std::vector<std::string_view> parts;
    size_t at = 0;
    for (;;) {
        const size_t end = s.find_first_of(separators, at);
        parts.push_back(s.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

// Whether a phone's text is international and not North American: "+49 ...", "0049 ...".
bool isForeignNumber(std::string_view text) {
    if (text.starts_with("+"))
        text.remove_prefix(1);
    else if (text.starts_with("00"))
        text.remove_prefix(2);
    else
        return false;
    // The first character after the prefix and any punctuation decides, as 1 is the North American
    // country code: "+1 555 0123" and "001 555 0123" are not foreign, "+49 30" is. A "+" with
    // nothing behind it is not foreign either.
    const size_t first = text.find_first_not_of(" ()-./");
    return first != std::string_view::npos && text[first] != '1';
}

// The counterpart of returning {}, which is the plain success: not ok, neither too long nor cut,
// with a reason for the user.
FieldResult refused(std::string reason) { return {false, false, false, std::move(reason)}; }

// `day` is set only on success. The separators may be mixed, and `order` is consulted only when
// the text does not itself begin with a four-digit year.
FieldResult parseDate(std::string_view text, DateOrder order, std::int64_t& day) {
    // An ISO date with its time ("2025-02-14T09:30:00", "2025-02-14 09:30").
    if (text.size() > 10 && text[4] == '-' && (text[10] == 'T' || text[10] == ' '))
        text = text.substr(0, 10);
    const auto parts = splitAny(text, "/-.");
    int a = 0, b = 0, c = 0;
    if (parts.size() != 3 || !parseInt(parts[0], a) || !parseInt(parts[1], b) ||
        !parseInt(parts[2], c))
        return refused("\"" + std::string(text) + "\" is not a date");
    // How other programs write no date: 0/0/00, 00.00.0000, 0000-00-00.
    if (a == 0 && b == 0 && c == 0) {
        // Day 0 is what an empty cell stores too, so such a date counts as none instead of failing
        // the calendar check below.
        day = 0;
        return {};
    }
    int year, month, dayOfMonth;
    // Four digits in front can only be a year: "2025-02-14" is 14 February under any order.
    // "14.02.25" with day first gives day 14, month 2, year 25, and the century is added below.
    const bool yearFirst = parts[0].size() == 4 || order == DateOrder::YearMonthDay;
    if (yearFirst) {
        year = a, month = b, dayOfMonth = c;
    } else if (order == DateOrder::MonthDayYear) {
        month = a, dayOfMonth = b, year = c;
    } else {
        dayOfMonth = a, month = b, year = c;
    }
    // The written length counts, not the value. Two digits fall in the century span that starts at
    // kTwoDigitYearFirst: if that were 1930, "29" would be 2029 and "30" would be 1930. A year of
    // one or three digits is refused.
    const size_t yearDigits = yearFirst ? parts[0].size() : parts[2].size();
    if (yearDigits == 2)
        year += year < runtime::kTwoDigitYearFirst % 100 ? 2000 : 1900;
    else if (yearDigits != 4)
        return refused("\"" + std::string(text) + "\" is not a date");
    // Catches what has the form of a date but no place in the calendar, such as 31/02/2025, with a
    // message of its own.
    if (!runtime::isValidDate(year, month, dayOfMonth))
        return refused("\"" + std::string(text) + "\" is a date that does not exist");
    day = runtime::dayFromDate(year, month, dayOfMonth);
    return {};
}

// Takes hours and minutes, with optional seconds, hundredths and am or pm. An empty cell must not
// come here, since it would be refused; setFieldFromText() stores 0 for it without calling.
FieldResult parseTime(std::string_view text, std::int64_t& time) {
    std::string t = runtime::lowerAscii(text);
    int add = 0;
    bool twelve = false;
    for (const char* suffix : {"am", "pm", "a", "p"}) {
        if (t.ends_with(suffix)) {
            twelve = true;
            add = suffix[0] == 'p' ? 12 : 0;
            t = runtime::trimBlanks(t.substr(0, t.size() - std::string_view(suffix).size()));
            break;
        }
    }
    // The parts are views into `t`, so `t` must not change from here on; the suffix has to be gone
    // already.
    const auto parts = splitAny(t, ":");
    int h = 0, m = 0, s = 0, hundredths = 0;
    std::string_view seconds = parts.size() == 3 ? parts[2] : std::string_view("0");
    // The point needs exactly two digits after it: "15.25" has size 5 and its point at 2, which
    // leaves 3. "15.5" is refused, as it could not be told whether 5 or 50 hundredths were meant.
    if (const size_t point = seconds.find('.'); point != std::string_view::npos) {
        // hh:mm:ss.hh, as the export writes a time with hundredths
        if (seconds.size() - point != 3 || !parseInt(seconds.substr(point + 1), hundredths))
            return refused("\"" + std::string(text) + "\" is not a time");
        seconds = seconds.substr(0, point);
    }
    if (parts.size() < 2 || parts.size() > 3 || !parseInt(parts[0], h) || !parseInt(parts[1], m) ||
        !parseInt(seconds, s) || (twelve && (h < 1 || h > 12)))
        return refused("\"" + std::string(text) + "\" is not a time");
    // The remainder makes 12 the zero hour of its half day: "12:05 am" gives 0:05, "12:05 pm"
    // 12:05 and "2:30 pm" 14:30.
    if (twelve) h = h % 12 + add;
    time = runtime::timeFromHms(h, m, s, hundredths);
    // A result of 0 is taken as no time. For a time without am or pm this is the one place where
    // an hour out of range can be noticed.
    if (time == 0) return refused("\"" + std::string(text) + "\" is not a time");
    return {};
}

}  // namespace

// The first date that can be read one way only decides, and later ones are not looked at:
// "25/12/2024" means day first, "12/25/2024" month first. "03/04/2025" says nothing and is passed
// over, as are texts that are no date or begin with a four-digit year. With no deciding date the
// result is empty, and the caller has to choose.
std::optional<DateOrder> proposeDateOrder(const std::vector<std::string_view>& dates) {
    for (const std::string_view d : dates) {
        const auto parts = splitAny(runtime::blanksTrimmed(d), "/-.");
        int a = 0, b = 0, c = 0;
        if (parts.size() != 3 || parts[0].size() > 2 || !parseInt(parts[0], a) ||
            !parseInt(parts[1], b) || !parseInt(parts[2], c))
            continue;
        if (a > 12 && a <= 31 && b >= 1 && b <= 12) return DateOrder::DayMonthYear;
        if (b > 12 && b <= 31 && a >= 1 && a <= 12) return DateOrder::MonthDayYear;
    }
    return std::nullopt;
}

// Splits "555-0123 x204" into "555-0123" and "204". On false, `number` and `extension` are left
// untouched, so the caller can go on with the whole text.
bool splitExtension(std::string_view text, std::string& number, std::string& extension) {
    // Every mark below holds an x or a #: most phones have neither.
    if (text.find_first_of("xX#") == std::string_view::npos) return false;
    text = runtime::blanksTrimmed(text);
    size_t end = text.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(text[end - 1]))) --end;
    // An extension is the run of digits at the very end; a text that ends in anything else has
    // none.
    if (end == text.size()) return false;
    const std::string digits(text.substr(end));
    size_t at = end;
    while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t')) --at;
    const std::string before = runtime::lowerAscii(text.substr(0, at));
    for (const char* mark : {";ext=", "extension", "ext.", "ext", "x", "#"}) {
        if (!before.ends_with(mark)) continue;
        // `start` is found in the lowered copy but cuts the original text, which works because
        // lowering ASCII keeps the length. The letter test below applies to every mark, so the x
        // of "fax 204" does not count as one.
        const size_t start = before.size() - std::strlen(mark);
        // "x" alone only after a blank or a digit ("555-0123 x204", "555-0123x204").
        if (start > 0 && std::isalpha(static_cast<unsigned char>(before[start - 1]))) continue;
        // What is left must still hold a digit, or there is no number for the extension to belong
        // to: "Suite #5" and "ext 204" stay whole.
        const std::string rest = runtime::trimBlanks(text.substr(0, start));
        if (std::none_of(rest.begin(), rest.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return false;
        number = rest;
        extension = digits;
        return true;
    }
    return false;
}

// Goes by column name, whatever the file. The fields listed here are reduced to digits by
// setFieldFromText(); the extension fields are not among them and are stored as ordinary text.
bool isPhoneField(const data::FieldDef& field) {
    static const char* const kPhones[] = {"TP1",         "TP2",         "FAX",       "WRKPH",
                                          "SPOUSEWRKPH", "COBORHOMEPH", "COBORWRKPH"};
    return std::any_of(std::begin(kPhones), std::end(kPhones),
                       [&](const char* p) { return field.column == p; });
}

std::vector<int> importableFields(const data::FileDef& def) {
    std::vector<int> out;
    for (int i = 0; i < def.columnCount(); ++i)
        if (!def.field(i).stamped) out.push_back(i);
    return out;
}

// A header made of these captions is recognized by named() at rank 0, so an exported file maps
// back to its own fields. A column without an entry goes by its column name, which is matched as
// well.
std::string fieldCaption(const data::FileDef& def, int field) {
    const std::string& column = def.field(field).column;
    for (const Names& n : knownNames())
        if (column == n.column) return n.caption;
    return column;
}

namespace {

// The headers of the common address books' contact exports, as normalize() leaves them,
// for a field's column (or a part of the contact's name); rank 2 only where no column
// of rank 1 names the field ("Home Phone" is Ph2 when there is no mobile).
struct OtherNames {
    const char* column;
    int rank;
    std::vector<const char*> names;
};

// Some words are broken into adjoining literals because a hex escape in C++ takes in every hex
// digit that follows: in one piece, the "e" or "f" after the accented letter would become part of
// the escape. Keep the breaks when adding words.
const std::vector<OtherNames>& otherPrograms() {
    static const std::vector<OtherNames> names = {
        {"(first)",
         1,
         {"firstname", "givenname", "first", "forename", "vorname", "pr\xc3\xa9nom", "prenom"}},
        {"(middle)",
         1,
         {"middlename", "additionalname", "secondname", "weiterevornamen",
          "deuxi\xc3\xa8mepr\xc3\xa9nom"}},
        {"(last)", 1, {"lastname", "familyname", "surname", "last", "nachname", "nom"}},
        {"COMPANY",
         1,
         {"companyname", "organizationname", "organization1name", "accountname", "firma",
          "unternehmen", "soci\xc3\xa9t\xc3\xa9", "societe", "entreprise"}},
        {"AD1",
         1,
         {"businessstreet", "workaddress", "workstreet", "address1street", "street1",
          "mailingstreet", "billingstreet",
          "stra\xc3\x9f"
          "egesch\xc3\xa4"
          "ftlich",
          "strasse",
          "stra\xc3\x9f"
          "e",
          "ruebureau", "rue", "adresse"}},
        {"AD2",
         1,
         {"businessstreet2", "workaddress2", "address1extendedaddress", "street2",
          "stra\xc3\x9f"
          "egesch\xc3\xa4"
          "ftlich2",
          "ruebureau2"}},
        {"CITY",
         1,
         {"businesscity", "workcity", "address1city", "mailingcity", "billingcity",
          "ortgesch\xc3\xa4"
          "ftlich",
          "ort", "stadt", "villebureau", "ville"}},
        {"STATE",
         1,
         {"businessstate", "workstate", "address1region", "mailingstate", "billingstate",
          "stateprovince",
          "regiongesch\xc3\xa4"
          "ftlich",
          "bundesland", "\xc3\x89tatprovbureau", "\xc3\xa9tatprovbureau"}},
        {"ZIP",
         1,
         {"businesspostalcode", "workzipcode", "workpostalcode", "address1postalcode", "mailingzip",
          "mailingpostalcode", "billingzip", "billingpostalcode", "zippostalcode",
          "postleitzahlgesch\xc3\xa4"
          "ftlich",
          "postleitzahl", "plz", "codepostalbureau", "codepostal"}},
        {"TP1",
         1,
         {"businessphone", "workphone", "officephone", "primaryphone", "phone1value",
          "telefongesch\xc3\xa4"
          "ftlich",
          "telefon", "t\xc3\xa9l\xc3\xa9phonebureau", "t\xc3\xa9l\xc3\xa9phone"}},
        {"TP2",
         1,
         {"mobilephone", "mobilenumber", "mobile", "cell", "cellphone", "phone2value",
          "mobiltelefon", "handy", "t\xc3\xa9lmobile", "portable"}},
        {"TP2",
         2,
         {"homephone", "businessphone2", "workphone2", "telefonprivat",
          "telefongesch\xc3\xa4"
          "ftlich2",
          "t\xc3\xa9l\xc3\xa9phonedomicile"}},
        {"FAX",
         1,
         {"businessfax", "workfax", "faxnumber",
          "faxgesch\xc3\xa4"
          "ftlich",
          "t\xc3\xa9l\xc3\xa9"
          "copiebureau",
          "t\xc3\xa9l\xc3\xa9"
          "copie"}},
        {"EMAIL",
         1,
         {"emailaddress", "primaryemail", "email1value", "email1address", "emailadresse",
          "adressedemessagerie", "courriel"}},
        {"DOB", 1, {"birthday", "birthdate", "dateofbirth", "geburtstag", "anniversaire"}},
        {"REMARKS",
         1,
         {"notes", "note", "comment", "comments", "description", "notizen", "remarques"}},
    };
    return names;
}

constexpr int kNamePart[] = {kFirstNameColumn, kMiddleNameColumn, kLastNameColumn};

// The field (or name part) `header` names and how surely: 0 its own name or caption,
// 1 the common words, 2 a fallback; none for a header no name matches.
std::optional<std::pair<int, int>> named(const std::string& header, const data::FileDef& def) {
    const std::string n = normalize(header);
    if (n.empty()) return std::nullopt;
    // The file's own column and field names come before both tables, so a word that is a field's
    // real name here is not taken for a synonym of another field.
    for (int f = 0; f < def.columnCount(); ++f) {
        const data::FieldDef& fd = def.field(f);
        if (fd.stamped) continue;  // the program's own: no file brings it in
        if (n == normalize(fd.column) || n == normalize(fd.name)) return std::pair{f, 0};
    }
    // kRemarksColumn means here that this file has no such column, and the loops below skip the
    // entry; that lets one pair of tables serve different files. The name parts are returned for
    // any file.
    auto fieldOf = [&](std::string_view column) {
        if (column == "(first)") return kNamePart[0];
        if (column == "(middle)") return kNamePart[1];
        if (column == "(last)") return kNamePart[2];
        for (int f = 0; f < def.columnCount(); ++f)
            if (def.field(f).column == column) return f;
        return kRemarksColumn;
    };
    for (const Names& names : knownNames()) {
        const int f = fieldOf(names.column);
        if (f == kRemarksColumn) continue;
        if (n == normalize(names.caption)) return std::pair{f, 0};
        for (const char* other : names.others)
            if (n == other) return std::pair{f, 1};
    }
    for (const OtherNames& names : otherPrograms()) {
        const int f = fieldOf(names.column);
        if (f == kRemarksColumn) continue;
        for (const char* other : names.names)
            if (n == other) return std::pair{f, names.rank};
    }
    return std::nullopt;
}

}  // namespace

// The result has one entry per header column. A field is given to one column at most, and a column
// that is unknown, refused or outranked stays kRemarksColumn. With "Home Phone" and "Mobile
// Phone", both name TP2, at ranks 2 and 1, so the mobile column gets the field and the home column
// goes to the remarks.
std::vector<int> guessMapping(const std::vector<std::string>& header, const data::FileDef& def,
                              const std::vector<std::vector<std::string>>& sample) {
    std::vector<int> mapping(header.size(), kRemarksColumn);
    // Each field (and name part) to the surest column naming it, the first of equals.
    std::map<int, std::pair<int, size_t>> best;  // field: rank, column
    for (size_t c = 0; c < header.size(); ++c) {
        const auto found = named(header[c], def);
        if (!found) continue;
        const auto [f, rank] = *found;
        // A column of values its field would refuse is no column of that field: a
        // number field holds numbers only ("ID" of another program's text ids).
        const data::FieldType type = f >= 0 ? def.field(f).type : data::FieldType::Text;
        if (type == data::FieldType::Decimal || type == data::FieldType::Long ||
            type == data::FieldType::Short) {
            // A scratch record, used only to see whether the values are accepted. Blank cells and
            // rows too short to have the column say nothing, while a single refused cell rules the
            // column out. The date order passed has no effect on a number field.
            data::RecordBuffer buffer(def);
            const bool refuses = std::any_of(sample.begin(), sample.end(), [&](const auto& row) {
                return c < row.size() && !runtime::blanksTrimmed(row[c]).empty() &&
                       !setFieldFromText(buffer, f, row[c], DateOrder::MonthDayYear, TooLong::Keep)
                            .ok;
            });
            // Skipped before `best` is touched, so another column naming the same field can still
            // have it, even at a weaker rank.
            if (refuses) continue;
        }
        const auto it = best.find(f);
        if (it == best.end() || rank < it->second.first) best[f] = {rank, c};
    }
    // named() gives a header one field at most, so no two entries of `best` write to the same
    // column.
    for (const auto& [f, at] : best) mapping[at.second] = f;
    return mapping;
}

// A text, date or time that is refused returns before the record is touched. An empty cell is not
// skipped: it stores an empty text, no date, no time or 0 over whatever the field held.
FieldResult setFieldFromText(data::RecordBuffer& buffer, int field, std::string_view input,
                             DateOrder order, TooLong tooLong, bool quoted) {
    const data::FieldDef& fd = buffer.def().field(field);
    // A view of the cell, not a copy: most cells go into the record as they are.
    std::string_view text = fd.isMemo() ? input : runtime::blanksTrimmed(input);
    // The distance between the two views is the number of leading blanks trimmed off. For "  ab "
    // it is 2, so the first 4 characters, "  ab", are taken. An all-blank cell is left out because
    // its empty view need not point into the input.
    if (quoted && fd.type == FieldType::Text && !isPhoneField(fd) && !text.empty()) {
        // Leading blanks in quotes are meant; trailing ones a text never stores.
        text = input.substr(0, size_t(text.data() - input.data()) + text.size());
    }
    switch (fd.type) {
        case FieldType::Text:
        case FieldType::Memo: {
            std::string_view value = text;
            // Holds the characters for `value` whenever they differ from the cell's, for a region
            // code as well as a phone; it must live as long as `value`, which is only a view.
            std::string digits;
            if (fd.type == FieldType::Text && fd.column == "STATE")
                if (std::optional<std::string> code = regionCode(text)) {
                    digits = std::move(*code);
                    value = digits;
                }
            if (fd.type == FieldType::Text && isPhoneField(fd)) {
                digits.reserve(text.size());
                for (const char c : text) {
                    // strchr() also finds the terminating zero of its list, so a zero byte in the
                    // cell would pass as punctuation without the extra test. Letters are refused,
                    // so an extension has to be taken off with splitExtension() beforehand.
                    if (std::isdigit(static_cast<unsigned char>(c)))
                        digits += c;
                    else if (!std::strchr(" ()+-./", c) || c == '\0')
                        return refused("\"" + std::string(text) + "\" is not a phone number");
                }
                value = digits;
                if (isForeignNumber(text)) {
                    // Dialled from here only with its "+" and country code, and without the
                    // trunk "(0)" it is written with: kept as written, else as "+" and digits.
                    std::string written(text);
                    // For example "0049 (0)30 123456" becomes "+49 30 123456", 13 characters; in a
                    // narrower field it is written as "+4930123456", which takes 11. If that is
                    // still too long, the length check below deals with it as with any other text.
                    if (written.starts_with("00")) written.replace(0, 2, "+");
                    for (size_t at; (at = written.find("(0)")) != std::string::npos;)
                        written.erase(at, 3);
                    std::string tidy;
                    for (const char c : written)
                        if (c != ' ' || (!tidy.empty() && tidy.back() != ' ')) tidy += c;
                    digits = runtime::trimBlanks(tidy);
                    if (digits.size() > size_t(fd.width)) {
                        digits = "+";
                        for (const char c : written)
                            if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
                    }
                    // Set again because `digits` was reassigned since `value` was taken from it,
                    // and the old view may point at freed memory.
                    value = digits;
                }
            }
            // A text is measured in characters, so an accented letter counts once however many
            // bytes it takes; a memo is measured in bytes.
            const bool tooBig = fd.type == FieldType::Text
                                    ? runtime::charCount(value) > size_t(fd.width)
                                    : value.size() > size_t(fd.maxSize);
            if (tooBig && tooLong == TooLong::Keep) {
                FieldResult r = refused(fd.type == FieldType::Text
                                            ? "longer than the " + std::to_string(fd.width) +
                                                  " characters of " + fd.name
                                            : "larger than the " + std::to_string(fd.maxSize) +
                                                  " bytes of " + fd.name);
                // Lets the caller tell a good value that does not fit from one that makes no
                // sense.
                r.tooLong = true;
                return r;
            }
            buffer.setText(field, value);  // cuts to the field, never inside a character
            FieldResult r;
            if (tooBig) {
                // A cut is still a success: `ok` stays true and the reason serves as a notice. It
                // quotes the text read back from the record, so it shows what was really stored.
                r.cut = true;
                r.reason = fd.name + " cut to \"" + buffer.text(field) + "\"";
            }
            return r;
        }
        case FieldType::Date: {
            std::int64_t day = 0;
            if (!text.empty())
                if (FieldResult r = parseDate(text, order, day); !r.ok) return r;
            buffer.setDate(field, day);
            return {};
        }
        case FieldType::Time: {
            std::int64_t time = 0;
            if (!text.empty())
                if (FieldResult r = parseTime(text, time); !r.ok) return r;
            buffer.setTime(field, time);
            return {};
        }
        case FieldType::Decimal: {
            // An empty cell is read as "0", so it clears the number instead of being refused.
            const auto d = runtime::Decimal::parse(text.empty() ? "0" : text, fd.digits, fd.places);
            if (!d || !buffer.setDecimal(field, d->units()))
                return refused("\"" + std::string(text) + "\" is not a number that " + fd.name +
                               " holds");
            return {};
        }
        case FieldType::Long:
        case FieldType::Short: {
            // Eighteen digits are the most that fit a 64-bit integer whatever they are. The
            // narrower range of the field is left to setNumber(), whose false becomes the same
            // refusal.
            const auto d = runtime::Decimal::parse(text.empty() ? "0" : text, 18, 0);
            if (!d || !buffer.setNumber(field, d->units()))
                return refused("\"" + std::string(text) + "\" is not a number that " + fd.name +
                               " holds");
            return {};
        }
    }
    // Each case above returns, so only a field type without a case gets here.
    return refused("unknown field");
}

}  // namespace vx::exchange
