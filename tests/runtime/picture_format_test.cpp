/*
 * Checks how a picture, a short text such as "@n-7", turns a stored value into the text shown.
 * Rows grouped by kind of picture all run through one test body, which builds the picture with
 * fromText and compares what format returns. Plain tests after the rows cover picture texts that
 * are refused, the properties a picture reports, and literal(), which ends the program where
 * fromText returns an empty result.
 */
#include <gtest/gtest.h>

#include "platform/runtime/day_number.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/time_number.h"

namespace vx::runtime {
namespace {

struct FormatCase {
    const char* picture;
    Value value;
    std::string shown;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase. Without it a failing row is printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.picture << " -> \"" << c.shown << '"';
}

class PictureFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PictureFormat, Shows) {
    const FormatCase& c = GetParam();
    const auto p = Picture::fromText(c.picture);
    // ASSERT leaves the test here on a refused picture, before p is dereferenced.
    ASSERT_TRUE(p) << c.picture;
    EXPECT_EQ(p->format(c.value), c.shown);
}

// The width counts characters, not bytes: "Müller" cut to 3 keeps 4 bytes. Text that is too long
// is cut, but a number is replaced by '#' over the full width, since 1234567 for 123456789 would
// pass for a real value. Short results are not padded.
INSTANTIATE_TEST_SUITE_P(
    Text, PictureFormat,
    ::testing::Values(FormatCase{"@s20", "Acme Corp", "Acme Corp"},
                      FormatCase{"@S30", "Acme      ", "Acme"},  // record padding not shown
                      FormatCase{"@s3", "ABCDEF", "ABC"},
                      FormatCase{"@s3", "M\xC3\xBCller", "M\xC3\xBCl"},
                      FormatCase{"@s7", 12345, "12345"},                    // a long as its digits
                      FormatCase{"@s7", Decimal(123456789, 0), "#######"},  // never cut a number
                      FormatCase{"@s7", -42, "-42"}));

// 0 means no date and shows as blank, while day 1 is 01/01/0001. Numbers outside the calendar,
// below 0 or past kLastDay, fill the width with '#'. Text holding a number is taken as a day
// number, and other text is shown unchanged, so "next week" stays visible.
INSTANTIATE_TEST_SUITE_P(
    Dates, PictureFormat,
    ::testing::Values(FormatCase{"@d1", dayFromDate(2024, 2, 5), "02/05/24"},
                      FormatCase{"@D1", dayFromDate(1999, 12, 31), "12/31/99"},
                      FormatCase{"@d1", 0, ""},
                      FormatCase{"@d1", "738945", "02/29/24"},  // day number held as text
                      FormatCase{"@d1", "  ", ""}, FormatCase{"@d1", "next week", "next week"},
                      FormatCase{"@d2", dayFromDate(2024, 2, 29), "02/29/2024"},
                      FormatCase{"@D2", 1, "01/01/0001"}, FormatCase{"@d2", 0, ""},
                      FormatCase{"@d2", -3, "##########"},
                      FormatCase{"@d2", kLastDay + 1, "##########"}));

// 0 means no time, which is why midnight has to be stored as 1. Seconds are dropped, not rounded:
// 9:07:59 still shows 9:07AM. Hour 0 and hour 12 both show as 12, told apart by AM and PM. A value
// past kLastTime gives seven '#', the length of "12:05AM".
INSTANTIATE_TEST_SUITE_P(
    Times, PictureFormat,
    ::testing::Values(FormatCase{"@t3", timeFromHms(17, 30), "5:30PM"},
                      FormatCase{"@t3", timeFromHms(0, 5), "12:05AM"},
                      FormatCase{"@t3", timeFromHms(0, 0), "12:00AM"},  // midnight is 1, not blank
                      FormatCase{"@T3", timeFromHms(12, 0), "12:00PM"},
                      FormatCase{"@T3", timeFromHms(9, 7, 59, 99), "9:07AM"},
                      FormatCase{"@t3", timeFromHms(23, 59, 59, 99), "11:59PM"},
                      FormatCase{"@t3", 0, ""}, FormatCase{"@t3", kLastTime + 1, "#######"}));

// Results are right-aligned to the full width, in which sign, commas and point each take a place.
// Commas are given up together when they do not fit: 1,234,567.89 needs 12 places, so "@N11.2"
// shows 1234567.89 with one blank before it. If the bare digits do not fit either, the width is
// filled with '#': 10000.00 needs 8 places and "@N7.2" has 7. Decimal(550, 2) is 5.50, the second
// argument being the number of places.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PictureFormat,
    ::testing::Values(
        FormatCase{"@n-4.0", 0, "   0"}, FormatCase{"@n-4.0", 30, "  30"},
        FormatCase{"@n-4.0", -999, "-999"},
        FormatCase{"@n-4.0", 1234, "1234"},  // fits without its comma
        FormatCase{"@n-4.0", 10000, "####"}, FormatCase{"@n-4.0", -1000, "####"},
        FormatCase{"@n-7", 12345, " 12,345"}, FormatCase{"@n-7", -32768, "-32,768"},
        FormatCase{"@n-7", 1234567, "1234567"}, FormatCase{"@n-7", 12345678, "#######"},
        FormatCase{"@n-14", 739417, "       739,417"}, FormatCase{"@n-2.0", Decimal(-9, 0), "-9"},
        FormatCase{"@n-2.0", Decimal(100, 0), "##"},
        FormatCase{"@N7.0", Decimal(550, 2), "      6"},  // rounded half away from zero
        FormatCase{"@N7.0", Decimal(549, 2), "      5"},
        FormatCase{"@N7.0", -5, "#######"},  // no '-': a negative cannot be shown
        FormatCase{"@N7.2", Decimal(550, 2), "   5.50"},
        FormatCase{"@N7.2", Decimal(0, 2), "   0.00"}, FormatCase{"@N7.2", 5, "   5.00"},
        FormatCase{"@N7.2", Decimal(5, 2), "   0.05"},
        FormatCase{"@N7.2", Decimal(123456, 2), "1234.56"},
        FormatCase{"@N7.2", Decimal(1000000, 2), "#######"},
        FormatCase{"@N7.2", Decimal(-550, 2), "#######"},
        FormatCase{"@N11.0", Decimal(123456789, 0), "123,456,789"},
        FormatCase{"@N11.2", Decimal(22000, 2), "     220.00"},
        FormatCase{"@N11.2", Decimal(12345678, 2), " 123,456.78"},
        FormatCase{"@N11.2", Decimal(123456789, 2), " 1234567.89"},
        FormatCase{"@N11.2", Decimal(99999999999LL, 2), "###########"},
        FormatCase{"@n-7", "  42 ", "     42"},  // a number held as text
        FormatCase{"@n-7", "n/a", "n/a"}));

// Each '#' takes one digit and the other characters are copied. Digits held as text are laid out
// only when their count matches exactly after trimming; otherwise the stored text is shown as it
// is. With '<', leading places may stay blank: 12 in "<<<#" gives "  12", and the closing '#'
// still shows a 0. A number with too many digits, or a negative one, fills all nine places with
// '#'.
INSTANTIATE_TEST_SUITE_P(
    Patterns, PictureFormat,
    ::testing::Values(FormatCase{"@p(###) ###-####pb", "5551234567", "(555) 123-4567"},
                      FormatCase{"@p(###) ###-####pb", " 5551234567   ", "(555) 123-4567"},
                      FormatCase{"@p(###) ###-####pb", "", ""},
                      FormatCase{"@p(###) ###-####pb", "               ", ""},
                      FormatCase{"@p(###) ###-####pb", "555123", "555123"},  // too few digits
                      FormatCase{"@p(###) ###-####pb", "555-123-4567", "555-123-4567"},
                      FormatCase{"@p(###) ###-####pb", "55512345678", "55512345678"},
                      FormatCase{"@p###-##-####pb", "123456789", "123-45-6789"},
                      FormatCase{"@p###-##-####pb", "", ""},
                      FormatCase{"@p###-##-####pb", "12345678X", "12345678X"},
                      FormatCase{"@pPage <<<#p", 1, "Page    1"},
                      FormatCase{"@pPage <<<#p", 12, "Page   12"},
                      FormatCase{"@pPage <<<#p", 1234, "Page 1234"},
                      FormatCase{"@pPage <<<#p", 0, "Page    0"},
                      FormatCase{"@pPage <<<#p", 12345, "#########"},
                      FormatCase{"@pPage <<<#p", -1, "#########"}));

TEST(Picture, UnknownPictureTextIsRefused) {
    // Near misses as well as nonsense: "@p###" lacks its closing p, "@pabcp" has no place for a
    // digit, "@d2x" has text left over. In "@n3.2" the point and two decimals use up all three
    // places.
    for (const char* text : {"", "s20", "@", "@s", "@s0", "@sx", "@x5", "@d3", "@d", "@t1", "@n",
                             "@n7.", "@n3.2", "@nA", "@n-", "@p###", "@pabcp", "@d2x"}) {
        // Declared inside the loop, so a message from an earlier text cannot satisfy the check for
        // this one.
        std::string error;
        EXPECT_FALSE(Picture::fromText(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(Picture, DescribesItself) {
    const auto n = Picture::literal("@n-4.0");
    EXPECT_EQ(n.kind(), Picture::Kind::Number);
    // The width includes the place for the sign, so four places hold -999 but not -1000.
    EXPECT_EQ(n.width(), 4);
    EXPECT_TRUE(n.allowsNegative());
    const auto m = Picture::literal("@N11.2");
    EXPECT_EQ(m.places(), 2);
    EXPECT_FALSE(m.allowsNegative());
    EXPECT_EQ(Picture::literal("@d2").width(), 10);
    EXPECT_EQ(Picture::literal("@S30").width(), 30);
    const auto phone = Picture::literal("@p(###) ###-####pb");
    EXPECT_EQ(phone.kind(), Picture::Kind::Pattern);
    // The copied characters count too: ten digits plus two brackets, a blank and a dash make 14.
    EXPECT_EQ(phone.width(), 14);
    EXPECT_TRUE(phone.blankWhenEmpty());
    // The b after the closing p is what makes an empty value blank; this picture has none, so 0
    // shows as "Page    0".
    EXPECT_FALSE(Picture::literal("@pPage <<<#p").blankWhenEmpty());
}

TEST(PictureDeathTest, WrongLiteralEndsTheProgram) {
    // EXPECT_DEATH runs the call in a child process and matches the text against its error output,
    // so the test program itself goes on.
    EXPECT_DEATH(Picture::literal("@q9"), "Unknown picture");
}

}  // namespace
}  // namespace vx::runtime
