/*
 * Checks the way back from typed text to a stored value, or to a refusal that carries an error
 * code and a message. Rows built with ok() and bad() all run through one test body. Later tests
 * add a field's own limit as a second check behind the picture, and send values through format and
 * parse to see that they return unchanged.
 */
#include <gtest/gtest.h>

#include "platform/runtime/day_number.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/time_number.h"

namespace vx::runtime {
namespace {

using PE = ParseError;

struct ParseCase {
    const char* picture;
    const char* input;
    PE error;     // None: accepted
    Value value;  // when accepted
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.picture << " <- \"" << c.input << '"';
}

ParseCase ok(const char* picture, const char* input, Value v) {
    return {picture, input, PE::None, v};
}
// The value stays empty because the test body does not compare it for a refused row.
ParseCase bad(const char* picture, const char* input, PE e) { return {picture, input, e, {}}; }

class PictureParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PictureParse, AcceptsOrRefusesWhole) {
    const ParseCase& c = GetParam();
    // literal() ends the program on a wrong picture, so a misspelt one in a row stops the whole
    // run instead of failing that row.
    const ParseResult r = Picture::literal(c.picture).parse(c.input);
    EXPECT_EQ(r.error, c.error);
    if (c.error == PE::None) {
        // Has to be an ASSERT: the next line dereferences the value.
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(*r.value, c.value);
        EXPECT_TRUE(r.message.empty());
    } else {
        EXPECT_FALSE(r.value.has_value());  // nothing half-converted to store
        EXPECT_FALSE(r.message.empty());
    }
}

// Month comes first, with '/' or '-' between the parts, and blank input means no date, stored as
// 0. Two-digit years fall in the window, so 49 is 2049 and 50 is 1950; "@d1" still takes a
// four-digit year although it shows only two. Input of the right form that names no real day is
// NoSuchDate, such as 2/29/1900, which was no leap year. Input of the wrong form is NotADate, such
// as a three-digit year or one with the year first.
INSTANTIATE_TEST_SUITE_P(
    Dates, PictureParse,
    ::testing::Values(
        ok("@d2", "02/29/2024", dayFromDate(2024, 2, 29)),
        ok("@d2", "2/5/2024", dayFromDate(2024, 2, 5)),
        ok("@d2", " 2-5-24 ", dayFromDate(2024, 2, 5)),
        ok("@d2", "12/31/49", dayFromDate(2049, 12, 31)),  // window 1950..2049
        ok("@d2", "1/1/50", dayFromDate(1950, 1, 1)), ok("@d2", "1/1/00", dayFromDate(2000, 1, 1)),
        ok("@d1", "02/05/24", dayFromDate(2024, 2, 5)),
        ok("@D1", "7/4/1776", dayFromDate(1776, 7, 4)), ok("@d2", "", 0), ok("@d2", "   ", 0),
        bad("@d2", "02/31/2024", PE::NoSuchDate), bad("@d2", "2/29/1900", PE::NoSuchDate),
        bad("@d2", "13/01/2024", PE::NoSuchDate), bad("@d2", "00/10/2024", PE::NoSuchDate),
        bad("@d2", "1/1/0000", PE::NoSuchDate), bad("@d2", "ab/cd/efgh", PE::NotADate),
        bad("@d2", "2/5", PE::NotADate), bad("@d2", "2/5/2024/1", PE::NotADate),
        bad("@d2", "2/5/202", PE::NotADate), bad("@d2", "2/5/24x", PE::NotADate),
        bad("@d2", "2024-02-05", PE::NotADate), bad("@d1", "today", PE::NotADate)));

// Without a suffix the hour is read on the 24-hour clock, so 17:30 and 0:00 are accepted. With one
// it must be 1 to 12, which refuses "13:00 PM" and "0:30 am". The suffix may be a single letter,
// with or without a blank before it. Minutes need two digits and must be below 60. Typed seconds
// are kept although "@t3" does not show them.
INSTANTIATE_TEST_SUITE_P(
    Times, PictureParse,
    ::testing::Values(ok("@t3", "5:30PM", timeFromHms(17, 30)),
                      ok("@t3", "5:30 pm", timeFromHms(17, 30)),
                      ok("@T3", "17:30", timeFromHms(17, 30)),
                      ok("@t3", "12:05AM", timeFromHms(0, 5)),
                      ok("@t3", "12:00 pm", timeFromHms(12, 0)),
                      ok("@t3", "12 am", timeFromHms(0, 0)),  // midnight, not "no time"
                      ok("@t3", "9a", timeFromHms(9, 0)), ok("@t3", "0:00", timeFromHms(0, 0)),
                      ok("@t3", "5:30:15", timeFromHms(5, 30, 15)), ok("@t3", "", 0),
                      bad("@t3", "25:00", PE::NotATime), bad("@t3", "13:00 PM", PE::NotATime),
                      bad("@t3", "0:30 am", PE::NotATime), bad("@t3", "5:3", PE::NotATime),
                      bad("@t3", "5:60", PE::NotATime), bad("@t3", "noon", PE::NotATime),
                      bad("@t3", "5:30 xm", PE::NotATime), bad("@t3", ":30", PE::NotATime)));

// The picture sets the range. "@N7.2" has 7 places less the point and two decimals, leaving 4
// digits, so 9999.99 is the largest entry. Typed commas take no place, so "9,999" is accepted by
// the four-wide "@n-4.0", but one at the front, doubled or after the point is refused. Surplus
// decimals are refused, whereas format rounds them. Twenty nines exceed 64 bits and must come out
// as TooLarge, not as a wrapped number.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PictureParse,
    ::testing::Values(ok("@n-4.0", "30", Decimal(30, 0)), ok("@n-4.0", " -999 ", Decimal(-999, 0)),
                      ok("@n-4.0", "", Decimal(0, 0)), ok("@n-4.0", "9,999", Decimal(9999, 0)),
                      bad("@n-4.0", "10000", PE::TooLarge), bad("@n-4.0", "-1000", PE::TooLarge),
                      bad("@n-4.0", "12a", PE::NotANumber), bad("@n-4.0", "1.5", PE::TooManyPlaces),
                      bad("@n-4.0", ",123", PE::NotANumber), bad("@n-4.0", "1,,2", PE::NotANumber),
                      bad("@n-4.0", "-", PE::NotANumber), ok("@N7.2", "5.5", Decimal(550, 2)),
                      ok("@N7.2", "1,234.56", Decimal(123456, 2)),
                      ok("@N7.2", "9999.99", Decimal(999999, 2)), ok("@N7.2", ".05", Decimal(5, 2)),
                      bad("@N7.2", "1234.567", PE::TooManyPlaces), bad("@N7.2", "-5", PE::Negative),
                      bad("@N7.2", "12345.00", PE::TooLarge), bad("@N7.2", "1.2,3", PE::NotANumber),
                      bad("@N7.2", "$5", PE::NotANumber),
                      ok("@N11.0", "123,456,789", Decimal(123456789, 0)),
                      bad("@N11.0", "99999999999999999999", PE::TooLarge),
                      ok("@n-2.0", "-9", Decimal(-9, 0)), bad("@n-2.0", "100", PE::TooLarge)));

// Only the digits are stored; punctuation and blanks are skipped wherever they stand. The count
// must match exactly, so a leading 1 makes eleven digits and is refused. Empty input is accepted
// as empty, but "()-" is not: it was typed and holds no digit. A picture with '<' takes fewer
// digits than it has places.
INSTANTIATE_TEST_SUITE_P(
    Patterns, PictureParse,
    ::testing::Values(ok("@p(###) ###-####pb", "(555) 123-4567", "5551234567"),
                      ok("@p(###) ###-####pb", "555.123.4567", "5551234567"),
                      ok("@p(###) ###-####pb", " 555 123 4567 ", "5551234567"),
                      ok("@p(###) ###-####pb", "", ""),
                      bad("@p(###) ###-####pb", "555-1234", PE::WrongDigitCount),
                      bad("@p(###) ###-####pb", "1 (555) 123-4567", PE::WrongDigitCount),
                      bad("@p(###) ###-####pb", "()-", PE::WrongDigitCount),
                      bad("@p(###) ###-####pb", "555-CALL-NOW", PE::NotDigits),
                      ok("@p###-##-####pb", "123-45-6789", "123456789"),
                      ok("@p###-##-####pb", "123456789", "123456789"),
                      bad("@p###-##-####pb", "12345678", PE::WrongDigitCount),
                      ok("@pPage <<<#p", "12", "12")));

// Text that is too long is cut to the width without an error, and trailing blanks are dropped.
INSTANTIATE_TEST_SUITE_P(Text, PictureParse,
                         ::testing::Values(ok("@s3", "ABCDE", "ABC"), ok("@s20", "Acme  ", "Acme"),
                                           ok("@s3", "M\xC3\xBCller", "M\xC3\xBCl")));

TEST(PictureParse, FieldLimitsAfterThePicture) {
    const auto days = Picture::literal("@n-4.0");
    const auto rclDays = NumberLimit::decimal(3, 0);  // a signed 3-digit field in a 4-wide entry
    EXPECT_TRUE(days.parse("999", rclDays));
    EXPECT_TRUE(days.parse("-999", rclDays));
    // 1000 fits the picture, which goes up to 9999, so this refusal can only come from the field
    // limit.
    const ParseResult r = days.parse("1000", rclDays);
    EXPECT_EQ(r.error, PE::OutOfRange);
    EXPECT_EQ(r.message, "Enter a number from -999 to 999");
    EXPECT_FALSE(r.value);

    // Both ends belong to the range. "@n-7" would take 40000, so again it is the limit that
    // refuses it.
    const auto shortField = NumberLimit::range(-32768, 32767);
    EXPECT_EQ(Picture::literal("@n-7").parse("40000", shortField).error, PE::OutOfRange);
    EXPECT_TRUE(Picture::literal("@n-7").parse("-32768", shortField));

    const auto rate = Picture::literal("@N11.2");
    // Nine digits with two after the point leave seven before it, so 9999999.99 is the largest
    // value. The picture itself has room for eight.
    EXPECT_TRUE(rate.parse("9999999.99", NumberLimit::decimal(9, 2)));
    EXPECT_EQ(rate.parse("10000000.00", NumberLimit::decimal(9, 2)).error, PE::OutOfRange);
    // a picture with decimals bound to a whole-number field
    EXPECT_EQ(Picture::literal("@N7.2").parse("1.50", NumberLimit::decimal(7, 0)).error,
              PE::TooManyPlaces);
    // Zeros after the point lose nothing in a whole-number field, while 1.50 would lose its half.
    EXPECT_TRUE(Picture::literal("@N7.2").parse("1.00", NumberLimit::decimal(7, 0)));
}

// What a column shows, an entry with the same picture reads back to the same value.
TEST(PictureParse, FormatThenParseGivesTheValueBack) {
    const auto d1 = Picture::literal("@d1"), d2 = Picture::literal("@d2");
    // The range is exactly the two-digit year window. Outside it "@d1" cannot give the day back:
    // 1949 shows as 49, which reads as 2049.
    for (DayNumber n = dayFromDate(1950, 1, 1); n <= dayFromDate(2049, 12, 31); n += 7) {
        ASSERT_EQ(d1.parse(d1.format(n)).value, Value(n)) << d1.format(n);
        ASSERT_EQ(d2.parse(d2.format(n)).value, Value(n)) << d2.format(n);
    }
    const auto t3 = Picture::literal("@t3");
    // Whole minutes only, because format drops the seconds. The first value is midnight, which
    // must not come back as 0, no time.
    for (int h = 0; h < 24; ++h)
        for (int m = 0; m < 60; ++m)
            ASSERT_EQ(t3.parse(t3.format(timeFromHms(h, m))).value, Value(timeFromHms(h, m)))
                << t3.format(timeFromHms(h, m));
    const auto n11 = Picture::literal("@N11.2");
    // The units are hundredths: 5 is 0.05, and 9999999999 is 99999999.99, which fills all 11
    // places without commas. The padding and commas that format adds must be accepted by parse.
    for (std::int64_t units : {0LL, 5LL, 99LL, 123456LL, 99999999LL, 9999999999LL}) {
        const std::string shown = n11.format(Decimal(units, 2));
        ASSERT_EQ(n11.parse(shown).value, Value(Decimal(units, 2))) << shown;
    }
    const auto phone = Picture::literal("@p(###) ###-####pb");
    EXPECT_EQ(phone.parse(phone.format("5551234567")).value, Value("5551234567"));
}

}  // namespace
}  // namespace vx::runtime
