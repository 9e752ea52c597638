/*
 * Puts record buffers through typed reads and writes, assignment between fields, and the clearing,
 * snapshot and restore of whole records. A value enters through a setter or straight into
 * record().values, is converted, cut, rounded or refused by the type of its destination, and is
 * read back as text, number, memo or raw value. Two tables drive parameterised tests in which
 * assign() moves a value from a source field to a destination field. A refused write must leave
 * the field as it was, so several tests put a known value there first. Each test builds its own
 * buffers, so no state passes from one to the next.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "data/dictionary.h"
#include "data/record_buffer.h"

using namespace vx::data;

namespace {

// One buffer per file, as the process has them.
class Buffers {
public:
    // Places each buffer at the index of its file's id, so a lookup needs no search. An id that
    // allFiles() left out would keep a null slot, which of() dereferences without a check.
    Buffers() {
        for (const FileDef* f : allFiles())
            m_buffers[size_t(f->id)] = std::make_unique<RecordBuffer>(*f);
    }
    RecordBuffer& of(const FileDef& f) { return *m_buffers[size_t(f.id)]; }
    // The buffer of the file a full field name belongs to.
    RecordBuffer& holding(const char* field) { return of(*findField(field).file); }

private:
    // Sized on the assumption that MergeLog is the highest id; a higher one would index past the
    // end.
    std::array<std::unique_ptr<RecordBuffer>, size_t(FileId::MergeLog) + 1> m_buffers;
};

std::string blanks(int n) { return std::string(size_t(n), ' '); }

// ---- conversions between fields ---------------------------------------------------

struct AssignCase {
    // Becomes the last part of the test's name, so gtest needs it unique in the table and made of
    // letters, digits and underscores.
    const char* label;
    const char* src;
    const char* srcText;     // set with setText when given
    std::int64_t srcNumber;  // else set with setDecimal (units of the last place)
    const char* dst;
    bool ok;
    std::string want;  // padded() of the destination afterwards (when ok)
};

std::string a(int n) { return std::string(size_t(n), 'a'); }

// Decimals are given in units of the last place: 150 in WRK:ET is 1.50, and 250, or 2.50, rounds
// to 3 in WRK:NUM, while 299 loses its fraction in ISS:NUM and gives 2. Text that is no number is
// accepted as zero; a number the destination cannot hold is refused, as the eight digits of
// 12345678 are for CON:PID. Text is cut by characters: in CutNeverSplitsACharacter the first two
// take five bytes but count as two of CONTACT's thirty, so 28 more follow.
const AssignCase kAssignCases[] = {
    {"PidToConPidText", "CON:PID", nullptr, 12345, "ISS:CONPID", true, "12345" + blanks(5)},
    {"ConPidTextToPid", "ISS:CONPID", "12345", 0, "CON:PID", true, "12345"},
    {"NegativeNumberToText", "CON:PID", nullptr, -42, "ISS:CONPID", true, "-42" + blanks(7)},
    {"DayNumberTextToDate", "TLC:RCL", "738000", 0, "CON:RCDATE", true, "738000"},
    {"BlanksAroundNumber", "TLC:PID", "  42 ", 0, "CON:PID", true, "42"},
    {"LettersReadAsZero", "TLC:RCL", "abc", 0, "CON:RCDATE", true, "0"},
    {"TrailingJunkReadsAsZero", "TLC:RCL", "12x", 0, "CON:RCDATE", true, "0"},
    {"EmptyTextReadsAsZero", "TLC:RCL", "", 0, "CON:RCDATE", true, "0"},
    {"TooManyDigitsRefused", "TLC:PID", "12345678", 0, "CON:PID", false, ""},
    {"HugeTextRefused", "TLC:US1", "99999999999999999999999", 0, "WRK:NUM", false, ""},
    {"LongToDate", "TLC:LCL", nullptr, 738000, "CON:LCL", true, "738000"},
    {"NegativeLongNotADate", "TLC:LCL", nullptr, -1, "CON:LCL", false, ""},
    {"DecimalToDecimal", "CON:PID", nullptr, 9999999, "WRK:PID", true, "9999999"},
    {"DecimalPlacesToText", "WRK:ET", nullptr, 150, "TLC:US1", true, "1.50" + blanks(36)},
    {"SmallNegativeDecimalToText", "WRK:AMT", nullptr, -5, "TLC:US1", true, "-0.05" + blanks(35)},
    {"TextToDecimalPlaces", "TLC:US1", "1.5", 0, "WRK:ET", true, "1.50"},
    {"TextRoundsHalfAwayFromZero", "TLC:US1", "-2.345", 0, "WRK:RATE", true, "-2.35"},
    {"DecimalRoundsToFewerPlaces", "WRK:ET", nullptr, 250, "WRK:NUM", true, "3"},
    {"WholeNumberTypesDropFraction", "WRK:ET", nullptr, 299, "ISS:NUM", true, "2"},
    {"ShortRangeChecked", "TLC:US1", "40000", 0, "TLC:CUSTNUM", false, ""},
    {"NumberTooWideForText", "WRK:NUM", nullptr, 123456789, "TLC:STA", false, ""},
    {"WiderTextPads", "CON:COMPANY", "Acme Corp", 0, "WRK:COMPANY", true, "Acme Corp" + blanks(35)},
    {"NarrowerTextCuts", "TLC:CON", "0123456789012345678901234567890123456789", 0, "CON:CONTACT",
     true, "012345678901234567890123456789"},
    {"CutNeverSplitsACharacter", "TLC:CON",
     "\xC3\xA9\xE2\x82\xAC"
     "abcdefghijklmnopqrstuvwxyz0123456789xy",
     0, "CON:CONTACT", true,
     "\xC3\xA9\xE2\x82\xAC"
     "abcdefghijklmnopqrstuvwxyz01"},
    {"LeadingBlanksKept", "CON:SID", "  7", 0, "TLC:SID", true, "  7" + blanks(7)},
    {"TextToMemo", "CON:CONTACT", "Bob", 0, "CON:REMARKS", true, "Bob"},
};

class Assign : public ::testing::TestWithParam<AssignCase> {};

TEST_P(Assign, ConvertsByTypes) {
    const AssignCase& c = GetParam();
    Buffers b;
    RecordBuffer& src = b.holding(c.src);
    // Source and destination may be one buffer, as in TextToMemo, where both fields are in CON.
    // The fields differ, so setting the destination first leaves the source value alone.
    RecordBuffer& dst = b.holding(c.dst);
    // A null srcText selects the number. An empty string is not null, so EmptyTextReadsAsZero
    // still goes through setText.
    ASSERT_TRUE(c.srcText ? src.setText(c.src, c.srcText) : src.setDecimal(c.src, c.srcNumber));
    // Gives the destination a value of its own, so that a refused assign which clears or half
    // writes the field shows up against before.
    ASSERT_TRUE(dst.setText(c.dst, "7"));
    const std::string before = dst.padded(c.dst);

    EXPECT_EQ(assign(dst, c.dst, src, c.src), c.ok);
    EXPECT_EQ(dst.padded(c.dst), c.ok ? c.want : before);
}

INSTANTIATE_TEST_SUITE_P(Fields, Assign, ::testing::ValuesIn(kAssignCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RecordBuffer, MemoCutsToItsSizeOnACharacterBoundary) {
    Buffers b;
    RecordBuffer& tlc = b.of(tlcontDef());
    RecordBuffer& con = b.of(contactsDef());
    tlc.setMemo(tlc::COMMENTS, std::string(32500, 'x'));
    EXPECT_EQ(tlc.memo(tlc::COMMENTS).size(), 32000u);

    // The source has 32000 bytes and REMARKS takes 5000: between memos of different size assign
    // cuts and still returns true, where a number too large is refused.
    ASSERT_TRUE(assign(con, con::REMARKS, tlc, tlc::COMMENTS));
    EXPECT_EQ(con.memo(con::REMARKS), std::string(5000, 'x'));

    // 999 bytes and a two-byte character: the character does not fit the 1000 bytes.
    con.setMemo("con:StatusMemo", a(999) + "\xC3\xA9");
    EXPECT_EQ(con.memo(con::STATUSMEMO), a(999));
    con.setMemo(con::STATUSMEMO, "line one\nline two  ");
    EXPECT_EQ(con.memo(con::STATUSMEMO), "line one\nline two  ");  // memos keep their blanks
    // CR LF counts as one break and the lone CR as another, so two breaks come out as two LFs.
    con.setMemo(con::STATUSMEMO, "typed\r\npasted\rend");
    EXPECT_EQ(con.memo(con::STATUSMEMO), "typed\npasted\nend");
}

// ---- typed access -------------------------------------------------------------------

TEST(RecordBuffer, TextIsCutTrimmedAndPadded) {
    RecordBuffer con(contactsDef());
    // LASTREP is three characters wide, so the accented letter, the fourth, falls away whole.
    // Cutting is no failure: setText still returns true.
    EXPECT_TRUE(con.setText(con::LASTREP, "Jos\xC3\xA9 Maria"));
    EXPECT_EQ(con.text(con::LASTREP), "Jos");
    con.setText(con::LASTREP, "J\xC3\xA9");
    EXPECT_EQ(con.text(con::LASTREP), "J\xC3\xA9");
    EXPECT_EQ(con.padded(con::LASTREP), "J\xC3\xA9 ");  // three characters, four bytes

    con.setText(con::CONTACT, "Bob   ");
    EXPECT_EQ(con.text(con::CONTACT), "Bob");
    EXPECT_EQ(con.padded(con::CONTACT), "Bob" + blanks(27));
    // The storage form carries no trailing blanks; the driver stores it as it is.
    EXPECT_EQ(con.record().text(con::CONTACT), "Bob");

    // A stray continuation byte counts as a character, so no input exceeds the width.
    con.setText(con::STATE, "\x80\x80\x80\x80");
    EXPECT_EQ(con.text(con::STATE), "\x80\x80");
}

TEST(RecordBuffer, FieldsByNameIgnoringCase) {
    RecordBuffer con(contactsDef());
    EXPECT_TRUE(con.setText("Con:LeadCat", "HOT"));
    EXPECT_EQ(con.text(con::LEADCAT), "HOT");
    EXPECT_EQ(con.text("con:leadcat"), "HOT");
    EXPECT_TRUE(con.setDate("con:rcdate", 738000));
    EXPECT_EQ(con.date(con::RCDATE), 738000);
    EXPECT_TRUE(con.setMemo("con:REMARKS", "call back"));
    EXPECT_EQ(con.memo(con::REMARKS), "call back");

    // Unknown names, names of another file and indexes outside the columns meet the same answer:
    // setters return false, getters give empty text or zero.
    EXPECT_FALSE(con.setText("con:Nothing", "x"));
    EXPECT_FALSE(con.setNumber("ISS:NUM", 1));  // a field of another file
    EXPECT_FALSE(con.setNumber(99, 1));
    EXPECT_EQ(con.text("con:Nothing"), "");
    EXPECT_EQ(con.number(-1), 0);
}

TEST(RecordBuffer, NumbersThatDoNotFitAreRefused) {
    struct Case {
        const char* field;
        std::int64_t value;  // units of the last place for decimals
        bool ok;
    };
    // Where two rows share a field and a sign, the first is the last value accepted and the second
    // the first one refused. Decimals are limited by their digits: WRK:ET takes eleven, so
    // 99,999,999,999 units are 999,999,999.99, and WRK:RATE nine, or 9,999,999.99. CUSTNUM and
    // VENDNUM end at the 16-bit range, ISS:NUM and TLC:LCL at the 32-bit one. Dates and times
    // refuse negatives.
    const Case cases[] = {
        {"CON:PID", 9'999'999, true},
        {"CON:PID", 10'000'000, false},
        {"CON:PID", -9'999'999, true},
        {"CON:PID", -10'000'000, false},
        {"LEA:PID", 10'000'000, false},
        {"WRK:PID", 10'000'000, false},
        {"WRK:NUM", 999'999'999, true},
        {"WRK:NUM", 1'000'000'000, false},
        {"WRK:ET", 99'999'999'999, true},
        {"WRK:ET", 100'000'000'000, false},
        {"WRK:RATE", 999'999'999, true},
        {"WRK:RATE", 1'000'000'000, false},
        {"TLC:CCT", 9, true},
        {"TLC:CCT", -10, false},
        {"TLC:CUSTNUM", 32767, true},
        {"TLC:CUSTNUM", 32768, false},
        {"TLC:VENDNUM", -32768, true},
        {"TLC:VENDNUM", -32769, false},
        {"ISS:NUM", 2'147'483'647, true},
        {"ISS:NUM", 2'147'483'648, false},
        {"TLC:LCL", -2'147'483'648, true},
        {"TLC:LCL", -2'147'483'649, false},
        {"CON:RCDATE", 3'652'059, true},
        {"CON:RCDATE", 3'652'060, false},
        {"CON:RCDATE", -1, false},
        {"CON:RCLTIME", 8'640'000, true},
        {"CON:RCLTIME", 8'640'001, false},
        {"WRK:TIMEIN", -1, false},
    };
    Buffers b;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        RecordBuffer& buf = b.holding(c.field);
        // Three fits each field in the table, even the single digit of TLC:CCT, and gives a
        // refused write a value to leave untouched. It also replaces what an earlier row left in
        // the same field.
        ASSERT_TRUE(buf.setDecimal(c.field, 3));
        EXPECT_EQ(buf.setDecimal(c.field, c.value), c.ok);
        EXPECT_EQ(buf.decimal(c.field), c.ok ? c.value : 3);  // never wrapped
    }
    // Whole numbers go into a decimal with places scaled to them.
    RecordBuffer& wrk = b.of(workDef());
    EXPECT_TRUE(wrk.setNumber(wrk::RATE, 12));
    EXPECT_EQ(wrk.decimal(wrk::RATE), 1200);
    EXPECT_FALSE(wrk.setNumber(wrk::RATE, 10'000'000));  // 10,000,000.00 needs 10 digits
    // ET still holds 3 units, or 0.03, from its refused row in the loop, and number() drops the
    // fraction.
    EXPECT_EQ(wrk.number(wrk::ET), 0);
    wrk.setDecimal(wrk::ET, 275);
    // 2.75 gives 2 and not 3: number() cuts, where assign() to a decimal with fewer places rounds.
    EXPECT_EQ(wrk.number(wrk::ET), 2);
    EXPECT_EQ(wrk.text(wrk::ET), "2.75");
}

TEST(RecordBuffer, TextFieldsReadAsNumbers) {
    RecordBuffer tlc(tlcontDef());
    tlc.setText(tlc::RCL, "738000");
    EXPECT_EQ(tlc.number(tlc::RCL), 738000);
    tlc.setText(tlc::RCL, "7/1/2021");
    // Text that is not a number as a whole reads as zero; the leading 7 is not taken.
    EXPECT_EQ(tlc.number(tlc::RCL), 0);
    EXPECT_TRUE(tlc.setNumber(tlc::PID, 1234567));
    EXPECT_EQ(tlc.padded(tlc::PID), "1234567   ");
    EXPECT_FALSE(tlc.setNumber(tlc::STA, 100));  // three digits, two characters
    // A value of the wrong kind in the record (written by a foreign tool) is converted.
    tlc.record().values[tlc::LCL] = std::string("738001");
    EXPECT_EQ(tlc.number(tlc::LCL), 738001);
}

// ---- whole records -------------------------------------------------------------------

TEST(RecordBuffer, ClearEmptiesEveryFieldAndMemo) {
    for (const FileDef* f : allFiles()) {
        SCOPED_TRACE(f->label);
        RecordBuffer buf(*f);
        // The text 1 is a valid value for each field type, so this gives clear() something to
        // remove in every column.
        for (int i = 0; i < f->columnCount(); ++i) ASSERT_TRUE(buf.setText(i, "1"));
        buf.record().position = 17;
        buf.record().version = 3;
        buf.clear();
        EXPECT_EQ(buf.position(), 0);
        EXPECT_EQ(buf.record().version, 0);
        ASSERT_EQ(int(buf.record().values.size()), f->columnCount());
        for (int i = 0; i < f->columnCount(); ++i) {
            const FieldDef& d = f->field(i);
            SCOPED_TRACE(d.name);
            if (d.type == FieldType::Text)
                EXPECT_EQ(buf.padded(i), blanks(d.width));
            else if (d.isMemo())
                EXPECT_EQ(buf.memo(i), "");
            else
                EXPECT_EQ(buf.number(i), 0);
        }
    }
    RecordBuffer con(contactsDef());
    EXPECT_EQ(con.date(con::RCDATE), 0);  // no recall date: outside "con:rcdate>0"
}

TEST(RecordBuffer, SnapshotRestoreAndChangeTest) {
    RecordBuffer con(contactsDef());
    con.setNumber(con::PID, 12);
    con.setText(con::COMPANY, "Acme");
    con.setMemo(con::REMARKS, "first");
    con.record().position = 5;
    con.record().version = 2;
    // Keeps position and version along with the values. sameValues() ignores both, while restore()
    // brings them back.
    const RecordBuffer::Snapshot saved = con.snapshot();
    EXPECT_TRUE(con.sameValues(saved));

    con.setMemo(con::REMARKS, "second");
    EXPECT_FALSE(con.sameValues(saved));  // a memo alone counts as a change
    con.setMemo(con::REMARKS, "first");
    con.setText(con::COMPANY, "Acme  ");  // trailing blanks are no change
    con.record().position = 9;            // nor are position and version
    con.record().version = 4;
    EXPECT_TRUE(con.sameValues(saved));

    con.clear();
    ASSERT_TRUE(con.restore(saved));
    EXPECT_EQ(con.number(con::PID), 12);
    EXPECT_EQ(con.memo(con::REMARKS), "first");
    EXPECT_EQ(con.position(), 5);
    EXPECT_EQ(con.record().version, 2);

    RecordBuffer lea(leadsDef());
    EXPECT_FALSE(lea.restore(saved));  // a Contacts record does not go into Leads
    EXPECT_FALSE(lea.sameValues(saved));
    RecordBuffer other(contactsDef());
    EXPECT_FALSE(other.sameValues(con));
    ASSERT_TRUE(other.restore(con.snapshot()));
    EXPECT_TRUE(other.sameValues(con));
}

// A value as another tool may have stored it, assigned between fields of one kind: kept
// as it is when it fits, otherwise cut to the width, its trailing blanks dropped, a memo
// cut to its size.
struct StoredCase {
    const char* label;
    const char* field;  // the same field of Leads and Contacts
    std::string stored, want;
};

std::string times(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class AssignStored : public ::testing::TestWithParam<StoredCase> {};

TEST_P(AssignStored, GivesWhatTheConversionGives) {
    const StoredCase& c = GetParam();
    RecordBuffer lead(leadsDef()), con(contactsDef());
    const int l = lead.indexOf(std::string("LEA:") + c.field);
    const int k = con.indexOf(std::string("CON:") + c.field);
    // A negative index means that the name was not found; the cast to size_t below would turn it
    // into a huge one.
    ASSERT_GE(l, 0);
    ASSERT_GE(k, 0);
    // Written past the setters, which would cut, trim and convert line breaks before assign() sees
    // the value.
    lead.record().values[size_t(l)] = c.stored;
    ASSERT_TRUE(assign(con, k, lead, l));
    // Looks at the stored string itself, since text() drops trailing blanks and could hide some
    // that assign() kept.
    EXPECT_EQ(std::get<std::string>(con.record().values[size_t(k)]), c.want);
}

// In MemoLineBreaks, c followed by CR CR LF gives two LFs: the lone CR is one break and the pair
// another. MemoFitsOnceItsBreaksAreOne has 5002 bytes as stored and 5000 once converted, so breaks
// must be converted before the cut; cutting first would lose the second one. Width counts
// characters: twenty accented letters are forty bytes and stay, forty letters are cut to thirty.
INSTANTIATE_TEST_SUITE_P(
    Fields, AssignStored,
    ::testing::Values(
        StoredCase{"Fits", "CONTACT", "Ann Smith", "Ann Smith"},
        StoredCase{"TrailingBlanks", "CONTACT", "Ann Smith   ", "Ann Smith"},
        StoredCase{"OnlyBlanks", "CONTACT", "   ", ""},
        StoredCase{"TooWide", "CONTACT", std::string(40, 'w'), std::string(30, 'w')},
        StoredCase{"TooWideInCharacters", "CONTACT", times(40, "\xC3\xA9"), times(30, "\xC3\xA9")},
        StoredCase{"WiderInBytesThanCharacters", "CONTACT", times(20, "\xC3\xA9"),
                   times(20, "\xC3\xA9")},
        StoredCase{"Memo", "REMARKS", "two\nlines  ", "two\nlines  "},
        StoredCase{"MemoTooLarge", "REMARKS", std::string(6000, 'm'), std::string(5000, 'm')},
        // A memo holds LF alone, whichever line break another tool stored.
        StoredCase{"MemoLineBreaks", "REMARKS", "a\r\nb\rc\r\r\nd\r", "a\nb\nc\n\nd\n"},
        StoredCase{"TextLineBreaks", "AD1", "12 Main St\r\nRear", "12 Main St\nRear"},
        StoredCase{"MemoFitsOnceItsBreaksAreOne", "REMARKS", std::string(4998, 'm') + "\r\n\r\n",
                   std::string(4998, 'm') + "\n\n"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
