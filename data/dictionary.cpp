// The record layouts and key tables, one table of fields and one of keys per file, and
// the code that turns them into FileDefs and storage TableDefs.
//
// A field row gives its index (checked against field_ids.h at compile time), its name
// without prefix, its type and size (Text: characters; Decimal: bytes, then places;
// Memo: maximum bytes and the name expressions know it by). Offsets, record sizes, full
// names and the storage description are computed, never written by hand.

#include "data/dictionary.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

namespace vx::data {

namespace {

// One line of a field table. The helpers below fill it by type, and makeField() reads size and
// places according to that type. Everything is constexpr, so that wellFormed() can check the
// tables during the build.
struct FieldRow {
    int id;
    const char* column;
    FieldType type;
    int size = 0;
    int places = 0;
    // Null when expressions use the full name, prefix and column, as makeField() builds it.
    const char* exprName = nullptr;
    bool stamped = false;
    // The layout version that brought the column in; it is passed on to the storage description. A
    // column added later must carry its version, as IMPDATE does with 3.
    int since = 1;
};

constexpr FieldRow txt(int id, const char* c, int width) { return {id, c, FieldType::Text, width}; }
constexpr FieldRow dat(int id, const char* c) { return {id, c, FieldType::Date, 4}; }
constexpr FieldRow tim(int id, const char* c) { return {id, c, FieldType::Time, 4}; }
constexpr FieldRow lng(int id, const char* c) { return {id, c, FieldType::Long, 4}; }
constexpr FieldRow sht(int id, const char* c) { return {id, c, FieldType::Short, 2}; }
// The size is in bytes, not digits: 4 bytes give 7 digits, 5 give 9 (see makeField()).
constexpr FieldRow dec(int id, const char* c, int bytes, int places) {
    return {id, c, FieldType::Decimal, bytes, places};
}
// A date the program sets, added in layout version `since`.
constexpr FieldRow stamp(int id, const char* c, int since) {
    return {id, c, FieldType::Date, 4, 0, nullptr, true, since};
}
constexpr FieldRow memo(int id, const char* c, int maxSize, const char* exprName) {
    return {id, c, FieldType::Memo, maxSize, 0, exprName};
}

// The default of -1 matters: KeyRow has room for two parts, and a key that gives one leaves the
// other at its default. Zero would not do, as it is the id of a file's first field.
struct PartRow {
    int field = -1;  // -1: no such component
    bool descending = false;
};
// For a part sorted from high to low; a plain {field} sorts upwards.
constexpr PartRow descending(int field) { return {field, true}; }

// Bits that are combined in KeyRow::flags and taken apart again in build(), so each needs a power
// of two of its own.
enum : unsigned { Unique = 1, ExclEmpty = 2, AutoNum = 4 };

// A key has one or two parts, the first being the leading one in the sort order. The name is the
// one FileDef::keyIndex() looks up, with the prefix written out.
struct KeyRow {
    int id;
    const char* name;
    PartRow parts[2];
    unsigned flags = 0;
};

// clang-format off
// ---- Contacts ---------------------------------------------------------------------

constexpr FieldRow kConFields[] = {
    dec(con::PID, "PID", 4, 0),          txt(con::PRISSN, "PRISSN", 9),
    dat(con::RCDATE, "RCDATE"),          txt(con::LEADCAT, "LEADCAT", 20),
    dat(con::DOB, "DOB"),                dat(con::COBORDOB, "COBORDOB"),
    txt(con::LASTREP, "LASTREP", 3),     txt(con::COBORSSN, "COBORSSN", 9),
    txt(con::EMP, "EMP", 40),            txt(con::WRKPH, "WRKPH", 10),
    dat(con::LCL, "LCL"),                tim(con::RCLTIME, "RCLTIME"),
    txt(con::SPOUSEWRKPH, "SPOUSEWRKPH", 10), txt(con::STATUS, "STATUS", 20),
    txt(con::SID, "SID", 15),            txt(con::CONTACT, "CONTACT", 30),
    txt(con::COMPANY, "COMPANY", 30),    txt(con::AD1, "AD1", 30),
    txt(con::AD2, "AD2", 30),            txt(con::CITY, "CITY", 20),
    txt(con::STATE, "STATE", 2),         txt(con::ZIP, "ZIP", 15),
    txt(con::TP1, "TP1", 15),            txt(con::TP1E, "TP1E", 7),
    txt(con::TP2, "TP2", 15),            txt(con::TP2E, "TP2E", 7),
    txt(con::FAX, "FAX", 15),            txt(con::FAXE, "FAXE", 7),
    txt(con::EMAIL, "EMAIL", 30),        txt(con::USER1, "USER1", 30),
    txt(con::USER2, "USER2", 30),        txt(con::USER3, "USER3", 30),
    txt(con::USER4, "USER4", 30),        txt(con::USER5, "USER5", 30),
    txt(con::USER6, "USER6", 30),
    stamp(con::IMPDATE, "IMPDATE", 3),  // the day an import, the lead import or the transfer added it
    memo(con::MEMO, "MEMO", 30000, "con:Memo"),
    memo(con::STATUSMEMO, "STATUSMEMO", 1000, "con:StatusMemo"),
    memo(con::REMARKS, "REMARKS", 5000, "con:REMARKS"),
};

// A key's place in this table is its id. Only KeyPID is unique; contacts may share any of the
// other values. KeyUSER1 and KeySID have a second part that orders the records with equal first
// parts, by RCDATE and by PID.
constexpr KeyRow kConKeys[] = {
    {con::KeyPID, "con:KeyPID", {{con::PID}}, Unique | ExclEmpty | AutoNum},
    {con::KeyLastRep, "con:KeyLastRep", {{con::LASTREP}}, ExclEmpty},
    {con::KeyPh1, "con:KeyPh1", {{con::TP1}}, ExclEmpty},
    {con::KeyUser2, "con:KeyUser2", {{con::USER2}}, ExclEmpty},
    {con::KeyUser3, "con:KeyUser3", {{con::USER3}}, ExclEmpty},
    {con::KeyUser4, "con:KeyUser4", {{con::USER4}}, ExclEmpty},
    {con::KeyUser5, "con:KeyUser5", {{con::USER5}}, ExclEmpty},
    {con::KeyUser6, "con:KeyUser6", {{con::USER6}}, ExclEmpty},
    {con::KeyPriSSN, "con:KeyPriSSN", {{con::PRISSN}}, ExclEmpty},
    {con::KeyRCDate, "con:KeyRCDate", {{con::RCDATE}}, ExclEmpty},
    {con::KeyLeadCat, "con:KeyLeadCat", {{con::LEADCAT}}, ExclEmpty},
    {con::KeyStatus, "con:KeyStatus", {{con::STATUS}}, ExclEmpty},
    {con::KeyUSER1, "con:KeyUSER1", {{con::USER1}, {con::RCDATE}}, ExclEmpty},
    {con::KeySID, "con:KeySID", {{con::SID}, {con::PID}}},
    {con::KeyCONTACT, "con:KeyCONTACT", {{con::CONTACT}}},
    {con::KeyCOMPANY, "con:KeyCOMPANY", {{con::COMPANY}}},
    {con::KeyCITY, "con:KeyCITY", {{con::CITY}}},
    {con::KeySTATE, "con:KeySTATE", {{con::STATE}}},
    {con::KeyZIP, "con:KeyZIP", {{con::ZIP}}},
    {con::KeyImpDate, "con:KeyImpDate", {{con::IMPDATE}}, ExclEmpty},
};

// ---- TLCont -----------------------------------------------------------------------

constexpr FieldRow kTlcFields[] = {
    sht(tlc::CUSTNUM, "CUSTNUM"),     sht(tlc::VENDNUM, "VENDNUM"),
    txt(tlc::PID, "PID", 10),         txt(tlc::SID, "SID", 10),
    txt(tlc::FNAME, "FNAME", 20),     txt(tlc::MI, "MI", 1),
    txt(tlc::LNAME, "LNAME", 20),     txt(tlc::CON, "CON", 40),
    txt(tlc::COM, "COM", 40),         txt(tlc::AD1, "AD1", 40),
    txt(tlc::AD2, "AD2", 40),         txt(tlc::CIT, "CIT", 40),
    txt(tlc::STA, "STA", 2),          txt(tlc::ZIP, "ZIP", 10),
    txt(tlc::TL1, "TL1", 12),         txt(tlc::PH1EXT, "PH1EXT", 6),
    txt(tlc::PH2EXT, "PH2EXT", 6),    txt(tlc::FAX, "FAX", 12),
    txt(tlc::CELL, "CELL", 12),       txt(tlc::BEEP, "BEEP", 12),
    txt(tlc::EMAIL, "EMAIL", 40),     txt(tlc::TL2, "TL2", 20),
    lng(tlc::LCL, "LCL"),             txt(tlc::RCL, "RCL", 15),
    txt(tlc::US1, "US1", 40),         txt(tlc::US2, "US2", 40),
    txt(tlc::US3, "US3", 40),         txt(tlc::US4, "US4", 40),
    txt(tlc::US5, "US5", 20),         txt(tlc::US6, "US6", 40),
    txt(tlc::US7, "US7", 40),         dec(tlc::CCT, "CCT", 1, 0),
    memo(tlc::COMMENTS, "COMMENTS", 32000, "TLC:Comments"),
};

// No key here is unique or numbers its records, so FileDef::autoNumberKey() gives -1 for this
// file.
constexpr KeyRow kTlcKeys[] = {
    {tlc::KeyPID, "TLC:KeyPID", {{tlc::PID}}},
    {tlc::KeyCustNum, "TLC:KeyCustNum", {{tlc::CUSTNUM}}, ExclEmpty},
    {tlc::KeyVendNum, "TLC:KeyVendNum", {{tlc::VENDNUM}}, ExclEmpty},
    {tlc::KeySID, "TLC:KeySID", {{tlc::SID}}},
    {tlc::KeyCON, "TLC:KeyCON", {{tlc::CON}}},
    {tlc::KeyCOM, "TLC:KeyCOM", {{tlc::COM}}},
    {tlc::KeyCIT, "TLC:KeyCIT", {{tlc::CIT}}},
    {tlc::KeySTA, "TLC:KeySTA", {{tlc::STA}}},
    {tlc::KeyZIP, "TLC:KeyZIP", {{tlc::ZIP}}},
    {tlc::KeyLCL, "TLC:KeyLCL", {{tlc::LCL}}},
    {tlc::KeyRCL, "TLC:KeyRCL", {{tlc::RCL}}},
};

// ---- Leads ------------------------------------------------------------------------

constexpr FieldRow kLeaFields[] = {
    dec(lea::PID, "PID", 4, 0),          txt(lea::PRISSN, "PRISSN", 9),
    dat(lea::RCDATE, "RCDATE"),          txt(lea::LEADCAT, "LEADCAT", 20),
    dat(lea::DOB, "DOB"),                dat(lea::COBORDOB, "COBORDOB"),
    txt(lea::COBORNAME, "COBORNAME", 40), txt(lea::COBORSSN, "COBORSSN", 9),
    txt(lea::EMP, "EMP", 40),            txt(lea::WRKPH, "WRKPH", 10),
    txt(lea::COBORHOMEPH, "COBORHOMEPH", 10), txt(lea::COBORWRKPH, "COBORWRKPH", 10),
    txt(lea::SPOUSEWRKPH, "SPOUSEWRKPH", 10), txt(lea::STATUS, "STATUS", 20),
    txt(lea::SID, "SID", 15),            txt(lea::CONTACT, "CONTACT", 30),
    txt(lea::COMPANY, "COMPANY", 30),    txt(lea::AD1, "AD1", 30),
    txt(lea::AD2, "AD2", 30),            txt(lea::CITY, "CITY", 20),
    txt(lea::STATE, "STATE", 2),         txt(lea::ZIP, "ZIP", 15),
    txt(lea::TP1, "TP1", 15),            txt(lea::TP1E, "TP1E", 7),
    txt(lea::TP2, "TP2", 15),            txt(lea::TP2E, "TP2E", 7),
    txt(lea::FAX, "FAX", 15),            txt(lea::FAXE, "FAXE", 7),
    txt(lea::EMAIL, "EMAIL", 30),        txt(lea::USER1, "USER1", 30),
    txt(lea::USER2, "USER2", 30),        txt(lea::USER3, "USER3", 30),
    txt(lea::USER4, "USER4", 30),        txt(lea::USER5, "USER5", 30),
    txt(lea::USER6, "USER6", 30),
    memo(lea::STATUSMEMO, "STATUSMEMO", 1000, "Lea:StatusMemo"),
    memo(lea::REMARKS, "REMARKS", 5000, "Lea:REMARKS"),
};

// Those of Contacts without a key on COBORNAME, and KeyUSER1 ordered differently.
constexpr KeyRow kLeaKeys[] = {
    {lea::KeyPID, "Lea:KeyPID", {{lea::PID}}, Unique | ExclEmpty | AutoNum},
    {lea::KeyPh1, "Lea:KeyPh1", {{lea::TP1}}, ExclEmpty},
    {lea::KeyUser2, "Lea:KeyUser2", {{lea::USER2}}, ExclEmpty},
    {lea::KeyUser3, "Lea:KeyUser3", {{lea::USER3}}, ExclEmpty},
    {lea::KeyUser4, "Lea:KeyUser4", {{lea::USER4}}, ExclEmpty},
    {lea::KeyUser5, "Lea:KeyUser5", {{lea::USER5}}, ExclEmpty},
    {lea::KeyUser6, "Lea:KeyUser6", {{lea::USER6}}, ExclEmpty},
    {lea::KeyPriSSN, "Lea:KeyPriSSN", {{lea::PRISSN}}, ExclEmpty},
    {lea::KeyRCDate, "Lea:KeyRCDate", {{lea::RCDATE}}, ExclEmpty},
    {lea::KeyLeadCat, "Lea:KeyLeadCat", {{lea::LEADCAT}}, ExclEmpty},
    {lea::KeyStatus, "Lea:KeyStatus", {{lea::STATUS}}, ExclEmpty},
    {lea::KeyUSER1, "Lea:KeyUSER1", {descending(lea::USER1), {lea::PID}}, ExclEmpty},
    {lea::KeySID, "Lea:KeySID", {{lea::SID}, {lea::PID}}},
    {lea::KeyCONTACT, "Lea:KeyCONTACT", {{lea::CONTACT}}},
    {lea::KeyCOMPANY, "Lea:KeyCOMPANY", {{lea::COMPANY}}},
    {lea::KeyCITY, "Lea:KeyCITY", {{lea::CITY}}},
    {lea::KeySTATE, "Lea:KeySTATE", {{lea::STATE}}},
    {lea::KeyZIP, "Lea:KeyZIP", {{lea::ZIP}}},
};

// ---- Issue, Work, Cat ---------------------------------------------------------------

constexpr FieldRow kIssFields[] = {
    lng(iss::NUM, "NUM"),          txt(iss::CONPID, "CONPID", 10),
    dat(iss::DATEORG, "DATEORG"),  dat(iss::DATERES, "DATERES"),
    txt(iss::TYPE, "TYPE", 30),    txt(iss::DESC, "DESC", 88),
    memo(iss::MEMO, "MEMO", 1000, "ISS:Memo"),
    memo(iss::CORACT, "CORACT", 1000, "ISS:CorAct"),
};

// KeyConPID is the key by which DataFiles ties issues to their contact. It runs over a text field,
// although the contact's own number is a decimal.
constexpr KeyRow kIssKeys[] = {
    {iss::KeyNum, "ISS:KeyNum", {{iss::NUM}}, Unique | ExclEmpty | AutoNum},
    {iss::KeyType, "ISS:KeyType", {{iss::TYPE}}},
    {iss::KeyDesc, "ISS:KeyDesc", {{iss::DESC}}},
    {iss::KeyConPID, "ISS:KeyConPID", {{iss::CONPID}}},
};

// PID has the same 4 bytes as the contact's PID, from which it is filled when a change of the
// contact's number cascades; a smaller size could not hold every contact number. ET holds 11
// digits, RATE, AMT and NUM 9, and all but NUM have two decimal places.
constexpr FieldRow kWrkFields[] = {
    dec(wrk::NUM, "NUM", 5, 0),           dec(wrk::PID, "PID", 4, 0),
    txt(wrk::COMPANY, "COMPANY", 44),     txt(wrk::CUSTNAME, "CUSTNAME", 44),
    dat(wrk::DATEIN, "DATEIN"),           dat(wrk::DATEOUT, "DATEOUT"),
    tim(wrk::TIMEIN, "TIMEIN"),           tim(wrk::TIMEOUT, "TIMEOUT"),
    dec(wrk::ET, "ET", 6, 2),             dec(wrk::RATE, "RATE", 5, 2),
    dec(wrk::AMT, "AMT", 5, 2),
    memo(wrk::MEMO, "MEMO", 1000, "WRK:Memo"),
};

// KeyCustNum runs over PID, not over a field of its own name; DataFiles uses it to find the work
// records of a contact.
constexpr KeyRow kWrkKeys[] = {
    {wrk::KeyNum, "WRK:KeyNum", {{wrk::NUM}}, Unique | ExclEmpty | AutoNum},
    {wrk::KeyCustNum, "WRK:KeyCustNum", {{wrk::PID}}},
    {wrk::KeyCompany, "WRK:KeyCompany", {{wrk::COMPANY}}},
    {wrk::KeyCustName, "WRK:KeyCustName", {{wrk::CUSTNAME}}},
    {wrk::KeyDateIn, "WRK:KeyDateIn", {{wrk::DATEIN}}},
    {wrk::KeyDateOut, "WRK:KeyDateOut", {{wrk::DATEOUT}}},
};

// A single text and no memo, so the record is 20 bytes long.
constexpr FieldRow kCatFields[] = {txt(cat::DESC, "DESC", 20)};
// Unique on the text itself: a description can occur once, and there is no automatic number.
constexpr KeyRow kCatKeys[] = {{cat::KeyDesc, "CAT:KeyDesc", {{cat::DESC}}, Unique | ExclEmpty}};

// ---- MergeLog: one record per merge of contacts, with what it needs to be undone ----

constexpr FieldRow kMrgFields[] = {
    lng(mrg::NUM, "NUM"),                dat(mrg::DATE, "DATE"),
    tim(mrg::TIME, "TIME"),              txt(mrg::STATION, "STATION", 60),
    txt(mrg::USER, "USER", 30),          dec(mrg::KEPT, "KEPT", 4, 0),
    txt(mrg::MERGED, "MERGED", 200),     dat(mrg::UNDONE, "UNDONE"),
    memo(mrg::RECORDS, "RECORDS", 4000000, "MRG:Records"),
};

// KeyKept adds the merge number as second part, so that the merges into one contact stand in the
// order of their numbers.
constexpr KeyRow kMrgKeys[] = {
    {mrg::KeyNum, "MRG:KeyNum", {{mrg::NUM}}, Unique | ExclEmpty | AutoNum},
    {mrg::KeyKept, "MRG:KeyKept", {{mrg::KEPT}, {mrg::NUM}}},
};

// clang-format on

// Row indexes must equal the ids of field_ids.h, memos come last, and every key
// component names a record field: a slip in a table fails the build.
template <size_t NF, size_t NK>
constexpr bool wellFormed(const FieldRow (&f)[NF], const KeyRow (&k)[NK], int lastField,
                          int lastKey) {
    // The last ids are given by the caller, so a row too many or too few shows up as a count that
    // does not fit: eight fields need a last id of 7.
    if (int(NF) != lastField + 1 || int(NK) != lastKey + 1) return false;
    // build() moves memos into a list of their own. A memo between record fields would leave the
    // fields after it one place lower there than their ids say, and the ids are used as column
    // numbers throughout.
    bool memoSeen = false;
    for (size_t i = 0; i < NF; ++i) {
        // The id must equal the row's position, which also catches two rows swapped. A size of
        // zero would give a field without room in the record.
        if (f[i].id != int(i) || f[i].size <= 0) return false;
        if (f[i].type == FieldType::Memo)
            memoSeen = true;
        else if (memoSeen)
            return false;
    }
    for (size_t i = 0; i < NK; ++i) {
        // The first part is required; the second may stay at -1.
        if (k[i].id != int(i) || k[i].parts[0].field < 0) return false;
        // The range is tested before the field's type is read, so that f is not indexed past its
        // end. Memos cannot be part of a key.
        for (const PartRow& p : k[i].parts)
            if (p.field >= int(NF) || (p.field >= 0 && f[p.field].type == FieldType::Memo))
                return false;
    }
    return true;
}
// Each assertion names the last field and the last key of its file. Adding one at the end means
// changing the id here as well as the table.
static_assert(wellFormed(kConFields, kConKeys, con::REMARKS, con::KeyImpDate));
static_assert(wellFormed(kTlcFields, kTlcKeys, tlc::COMMENTS, tlc::KeyRCL));
static_assert(wellFormed(kLeaFields, kLeaKeys, lea::REMARKS, lea::KeyZIP));
static_assert(wellFormed(kIssFields, kIssKeys, iss::CORACT, iss::KeyConPID));
static_assert(wellFormed(kWrkFields, kWrkKeys, wrk::MEMO, wrk::KeyDateOut));
static_assert(wellFormed(kCatFields, kCatKeys, cat::DESC, cat::KeyDesc));
static_assert(wellFormed(kMrgFields, kMrgKeys, mrg::RECORDS, mrg::KeyKept));

// What build() needs for one file. The spans only point to the tables above, which live as long as
// the program, so a temporary LayoutRow is enough.
struct LayoutRow {
    FileId id;
    const char* label;
    const char* prefix;
    const char* diskName;
    const char* displayName;
    std::span<const FieldRow> fields;
    std::span<const KeyRow> keys;
};

// ---- building -----------------------------------------------------------------------

bool equalNoCase(std::string_view a, std::string_view b) {
    // The lengths are compared first because std::equal is given no end for `b` and would read
    // past a shorter one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               // The parameters are unsigned char because std::tolower is undefined for negative
               // values, which a plain char can have.
               return std::tolower(x) == std::tolower(y);
           });
}

// Builds the full name from prefix and column, "CON" and "PID" giving "CON:PID". The offset is
// left to build(), which knows the fields before this one.
FieldDef makeField(const std::string& prefix, const FieldRow& r) {
    FieldDef f;
    f.column = r.column;
    f.name = prefix + ":" + r.column;
    f.type = r.type;
    switch (r.type) {
        case FieldType::Text:
            // One byte for each character, so the width in characters and the room in the record
            // are the same number.
            f.bytes = f.width = r.size;
            break;
        case FieldType::Decimal:
            f.bytes = r.size;
            // Two digits to a byte less one half byte, as in a packed decimal with its sign: 4
            // bytes hold 7 digits, 6 bytes hold 11.
            f.digits = 2 * r.size - 1;
            f.places = r.places;
            break;
        case FieldType::Memo:
            // Only the maximum is set and no record bytes, since a memo's text is kept outside the
            // record.
            f.maxSize = r.size;
            break;
        default:
            // Dates, times and whole numbers: the helpers give 4 bytes, or 2 for a Short.
            f.bytes = r.size;
            break;
    }
    // The names given for memos differ from the built ones in case alone ("con:Memo" and
    // "CON:MEMO"), and look-ups ignore case.
    f.exprName = r.exprName ? r.exprName : f.name;
    f.stamped = r.stamped;
    f.since = r.since;
    return f;
}

// What the search box looks at: every text of a contact but the social security
// numbers, phones by their digits too, and the descriptions of its issues and work.
storage::Search searchOf(FileId file, std::string_view column) {
    using storage::Search;
    // Compared with the column names exactly, case included, so a column renamed in kConFields
    // must be renamed here too. The extensions (TP1E, TP2E, FAXE) are not listed and count as
    // words.
    static constexpr std::string_view kConPhones[] = {"TP1", "TP2", "FAX", "WRKPH", "SPOUSEWRKPH"};
    // Needed for what must stay out of the index, because a contact's column is searched unless it
    // is named here.
    static constexpr std::string_view kConNotSearched[] = {
        "PRISSN", "COBORSSN", "RCDATE", "DOB", "COBORDOB", "LCL", "RCLTIME", "IMPDATE"};
    switch (file) {
        case FileId::Contacts:
            for (auto p : kConPhones)
                if (column == p) return Search::Phone;
            for (auto n : kConNotSearched)
                if (column == n) return Search::None;
            // The default for Contacts, which also makes the contact's number findable. A new
            // contact field therefore becomes searchable by itself; it then also needs a place in
            // kFieldOrder and a label in searchFieldLabel(), or a hit through it could not say
            // where it matched.
            return Search::Words;
        case FileId::Issue:
            // For issues and work it is the other way round: a new column is not searched until it
            // is named here.
            return column == "DESC" || column == "TYPE" ? Search::Words : Search::None;
        case FileId::Work:
            return column == "MEMO" ? Search::Words : Search::None;
        default:
            // The remaining files (TLCont, Leads, Cat, MergeLog) have no searched columns.
            return Search::None;
    }
}

// Describes the file for the storage driver. Columns are added in the order of the field ids,
// memos last, so an id serves as column number in storage records too.
storage::TableDef makeTable(const FileDef& d) {
    storage::TableDef t;
    t.label = d.label;
    t.fileName = d.diskName;
    for (int i = 0; i < d.columnCount(); ++i) {
        const FieldDef& f = d.field(i);
        storage::ColumnDef c;
        c.name = f.column;
        // Whatever is not text, such as dates, times and decimals, is stored as an integer.
        c.type = f.isTextual() ? storage::ColumnType::Text : storage::ColumnType::Integer;
        // A memo's limit is its maxSize; width is set by makeField() for Text fields alone.
        c.maxChars = f.isMemo() ? f.maxSize : f.width;
        c.memo = f.isMemo();
        c.search = searchOf(d.id, f.column);
        c.since = f.since;
        t.columns.push_back(std::move(c));
    }
    for (const KeyDef& k : d.keys) {
        storage::KeyDef sk;
        sk.name = k.name;
        sk.unique = k.unique;
        sk.excludesEmpty = k.excludesEmpty;
        // The field numbers are taken over unchanged, which is right because table columns and
        // fields have the same order.
        for (const KeyComponent& p : k.components) sk.parts.push_back({p.field, p.descending});
        t.keys.push_back(std::move(sk));
    }
    return t;
}

// Turns one layout into a full FileDef: first the fields with their offsets, then the keys, and
// last the storage table made from both.
FileDef build(const LayoutRow& l) {
    FileDef d;
    d.id = l.id;
    d.label = l.label;
    d.prefix = l.prefix;
    d.diskName = l.diskName;
    d.displayName = l.displayName;
    // The sum of the bytes of the fields placed so far. In Contacts PID (4 bytes) gets offset 0,
    // PRISSN (9) gets 4 and RCDATE 13, without gaps for alignment.
    int offset = 0;
    for (const FieldRow& r : l.fields) {
        FieldDef f = makeField(d.prefix, r);
        if (f.isMemo()) {
            // Memos take no offset and do not move the running one.
            d.memos.push_back(std::move(f));
        } else {
            f.offset = offset;
            offset += f.bytes;
            d.fields.push_back(std::move(f));
        }
    }
    // The bytes of all fields but the memos; for Issue 4 + 10 + 4 + 4 + 30 + 88 = 140.
    d.recordSize = offset;
    for (const KeyRow& r : l.keys) {
        KeyDef k;
        k.name = r.name;
        // Unused second parts are left out, so components holds one or two entries.
        for (const PartRow& p : r.parts)
            if (p.field >= 0) k.components.push_back({p.field, p.descending});
        k.unique = r.flags & Unique;
        k.excludesEmpty = r.flags & ExclEmpty;
        k.autoNumber = r.flags & AutoNum;
        d.keys.push_back(std::move(k));
    }
    // Must come last: makeTable() reads the fields, memos and keys filled in above.
    d.table = makeTable(d);
    return d;
}

}  // namespace

// Takes the name with its prefix, in any case: "con:company" is found, "company" alone is not. The
// result is the column number, memos included, or -1.
int FileDef::indexOf(std::string_view name) const {
    for (int i = 0; i < columnCount(); ++i) {
        const FieldDef& f = field(i);
        if (equalNoCase(f.name, name) || equalNoCase(f.exprName, name)) return i;
    }
    return -1;
}

// The name must carry its prefix, as in "con:KeyPID"; the result is the key's id, or -1 when there
// is none of that name.
int FileDef::keyIndex(std::string_view registeredName) const {
    for (size_t i = 0; i < keys.size(); ++i)
        if (equalNoCase(keys[i].name, registeredName)) return int(i);
    return -1;
}

// The first key that numbers its records, or -1 for a file without one, which are TLCont and Cat;
// callers must allow for that.
int FileDef::autoNumberKey() const {
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].autoNumber) return int(i);
    return -1;
}

// Built on the first call and kept until the program ends, so references and pointers to it stay
// valid. Being a static of the function, it is ready even when another static object asks for it
// during start-up. The definitions of the other files work the same way.
const FileDef& contactsDef() {
    static const FileDef d =
        build({FileId::Contacts, "Contacts", "CON", "CONTACTS", "Contacts", kConFields, kConKeys});
    return d;
}

// Here the name on disk and the one displayed carry the extension, while the label does not;
// findFile() knows the file as "TLCont".
const FileDef& tlcontDef() {
    static const FileDef d =
        build({FileId::TLCont, "TLCont", "TLC", "TLCont.tps", "TLCont.tps", kTlcFields, kTlcKeys});
    return d;
}

const FileDef& leadsDef() {
    static const FileDef d =
        build({FileId::Leads, "Leads", "LEA", "LEADS", "Leads", kLeaFields, kLeaKeys});
    return d;
}

const FileDef& issueDef() {
    static const FileDef d =
        build({FileId::Issue, "Issue", "ISS", "ISSUE", "Issue", kIssFields, kIssKeys});
    return d;
}

const FileDef& workDef() {
    static const FileDef d =
        build({FileId::Work, "Work", "WRK", "WORK", "Work", kWrkFields, kWrkKeys});
    return d;
}

const FileDef& catDef() {
    static const FileDef d = build({FileId::Cat, "Cat", "CAT", "CAT", "Cat", kCatFields, kCatKeys});
    return d;
}

const FileDef& mergeLogDef() {
    static const FileDef d =
        build({FileId::MergeLog, "MergeLog", "MRG", "MERGELOG", "MergeLog", kMrgFields, kMrgKeys});
    return d;
}

// There is no default case, so that a compiler can warn when a new FileId is not handled. Cat
// leaves the switch and is returned at the end, which gives every path a result.
const FileDef& fileDef(FileId id) {
    switch (id) {
        case FileId::Contacts:
            return contactsDef();
        case FileId::TLCont:
            return tlcontDef();
        case FileId::Leads:
            return leadsDef();
        case FileId::Issue:
            return issueDef();
        case FileId::Work:
            return workDef();
        case FileId::MergeLog:
            return mergeLogDef();
        case FileId::Cat:
            break;
    }
    return catDef();
}

// DataFiles makes its sets in this order. A new file needs a larger array here and in
// DataFiles::m_sets, besides its case in fileDef(). The span stays valid because the array is
// static.
std::span<const FileDef* const> allFiles() {
    static const std::array<const FileDef*, 7> files = {&contactsDef(), &tlcontDef(), &leadsDef(),
                                                        &issueDef(),    &workDef(),   &catDef(),
                                                        &mergeLogDef()};
    return files;
}

// Goes by the label, ignoring case, and not by the prefix or the name on disk; null when no file
// has it.
const FileDef* findFile(std::string_view label) {
    for (const FileDef* f : allFiles())
        if (equalNoCase(f->label, label)) return f;
    return nullptr;
}

// The part before the colon picks the file, and the whole name is then looked up in it, since
// field names there include the prefix: "con:zip" gives Contacts and the number of ZIP. Without a
// colon, or with an unknown prefix or field, an empty location comes back.
FieldLocation findField(std::string_view name) {
    auto colon = name.find(':');
    if (colon == std::string_view::npos) return {};
    for (const FileDef* f : allFiles()) {
        // The prefixes of the seven files all differ, so the first file that fits is the right one
        // and the search ends with it, whether or not it has the field.
        if (!equalNoCase(f->prefix, name.substr(0, colon))) continue;
        int i = f->indexOf(name);
        return i < 0 ? FieldLocation{} : FieldLocation{f, i};
    }
    return {};
}

}  // namespace vx::data
