/*
 * Checks a fixed-point decimal that holds a value as whole units and a count of places, so 150
 * units at 2 places is 1.50. A table of texts drives the parser, and separate tests cover
 * printing, digit limits, arithmetic, comparison and rounding. Arithmetic and rescaling hand back
 * a result that may be empty, so refusals are tested by its absence and successes by its units.
 */
#include "platform/runtime/decimal.h"

#include <gtest/gtest.h>

namespace vx::runtime {
namespace {

using PS = Decimal::ParseStatus;

// `digits` counts the whole number including its places: 11 digits with 2 places leave 9 before
// the point, so 1000000000 with its ten is refused. Leading zeros don't count, as 0009999999
// passes at 7.
struct ParseCase {
    const char* text;
    int digits, places;
    PS status;
    std::int64_t units;  // when Ok
};

class DecimalParse : public ::testing::TestWithParam<ParseCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalParse,
    ::testing::Values(
        ParseCase{"1.50", 11, 2, PS::Ok, 150}, ParseCase{"1.5", 11, 2, PS::Ok, 150},
        ParseCase{"  -0.05 ", 11, 2, PS::Ok, -5}, ParseCase{"+7", 7, 0, PS::Ok, 7},
        ParseCase{".5", 3, 1, PS::Ok, 5}, ParseCase{"5.", 3, 0, PS::Ok, 5},
        ParseCase{"9999999", 7, 0, PS::Ok, 9999999}, ParseCase{"0009999999", 7, 0, PS::Ok, 9999999},
        ParseCase{"-999", 3, 0, PS::Ok, -999},
        ParseCase{"999999999999999999", 18, 0, PS::Ok, 999999999999999999LL},
        ParseCase{"10000000", 7, 0, PS::TooManyDigits, 0},
        ParseCase{"1000", 3, 0, PS::TooManyDigits, 0},
        ParseCase{"1000000000", 11, 2, PS::TooManyDigits, 0},
        ParseCase{"1.505", 11, 2, PS::TooManyPlaces, 0},
        ParseCase{"1.5", 7, 0, PS::TooManyPlaces, 0}, ParseCase{"12a", 7, 0, PS::NotANumber, 0},
        ParseCase{"", 7, 0, PS::NotANumber, 0}, ParseCase{"-", 7, 0, PS::NotANumber, 0},
        ParseCase{".", 7, 2, PS::NotANumber, 0}, ParseCase{"1,000", 7, 0, PS::NotANumber, 0},
        ParseCase{"1.2.3", 7, 2, PS::NotANumber, 0}, ParseCase{"--1", 7, 0, PS::NotANumber, 0}));

// The status starts as Ok, so a refusal passes only if parse() overwrites it. Units are compared
// only when there is a value; the 0 in the refused rows is a filler.
TEST_P(DecimalParse, ValueOrRefusal) {
    const ParseCase c = GetParam();
    PS status = PS::Ok;
    const auto d = Decimal::parse(c.text, c.digits, c.places, &status);
    EXPECT_EQ(status, c.status) << c.text;
    EXPECT_EQ(d.has_value(), c.status == PS::Ok) << c.text;
    if (d) {
        EXPECT_EQ(d->units(), c.units) << c.text;
        EXPECT_EQ(d->places(), c.places);
    }
}

TEST(Decimal, ToString) {
    EXPECT_EQ(Decimal(150, 2).toString(), "1.50");
    // The sign has to be printed apart from the whole part: -5 / 100 is 0 in integer division,
    // which carries no minus.
    EXPECT_EQ(Decimal(-5, 2).toString(), "-0.05");
    EXPECT_EQ(Decimal(0, 2).toString(), "0.00");
    EXPECT_EQ(Decimal(1234567, 0).toString(), "1234567");
    EXPECT_EQ(Decimal(-999999999999999999LL, 18).toString(), "-0.999999999999999999");
}

TEST(Decimal, FitsDigitsAndPlaces) {
    EXPECT_TRUE(Decimal(9999999, 0).fits(7, 0));
    EXPECT_FALSE(Decimal(10000000, 0).fits(7, 0));
    EXPECT_TRUE(Decimal(-9999999, 0).fits(7, 0));
    EXPECT_TRUE(Decimal(-999, 0).fits(3, 0));
    EXPECT_FALSE(Decimal(1000, 0).fits(3, 0));
    EXPECT_TRUE(Decimal(99999999999LL, 2).fits(11, 2));  // 999,999,999.99
    EXPECT_FALSE(Decimal(100000000000LL, 2).fits(11, 2));
    EXPECT_TRUE(Decimal(150, 2).fits(7, 0) == false);  // 1.50 has a fraction
    EXPECT_TRUE(Decimal(100, 2).fits(7, 0));           // 1.00 is a whole number
    EXPECT_TRUE(Decimal(15, 1).fits(11, 2));           // 1.5 at 2 places
}

TEST(Decimal, AddSubtractAtCommonPlaces) {
    // 0.3 is brought to 2 places as 30 units, and 150 + 30 = 180; the result takes the finer
    // scale.
    auto s = Decimal::add(Decimal(150, 2), Decimal(3, 1));  // 1.50 + 0.3
    ASSERT_TRUE(s);
    EXPECT_EQ(s->units(), 180);
    EXPECT_EQ(s->places(), 2);
    auto d = Decimal::subtract(Decimal::fromInteger(739417), Decimal::fromInteger(-30));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->units(), 739447);
}

TEST(Decimal, OverflowIsReportedNeverWrapped) {
    // The limit is 18 digits, not the range of int64: top + 1 is 10^18, which int64 could still
    // hold, yet it must be refused.
    const Decimal top(999999999999999999LL, 0);
    EXPECT_FALSE(Decimal::add(top, Decimal::fromInteger(1)));
    EXPECT_FALSE(Decimal::subtract(Decimal(-999999999999999999LL, 0), Decimal::fromInteger(1)));
    EXPECT_FALSE(Decimal::add(top, Decimal(1, 2)));  // rescaling top to 2 places overflows
    // Ten times top is about 9.99e18, past the int64 maximum of about 9.22e18.
    EXPECT_FALSE(top.rescaled(1));
    EXPECT_FALSE(Decimal::multiply(top, Decimal::fromInteger(10), 0));
    EXPECT_FALSE(Decimal::ratio(1, 0, 2));
    EXPECT_FALSE(Decimal(150, 2).rescaled(0));  // would drop the .50
}

TEST(Decimal, CompareByValue) {
    EXPECT_EQ(Decimal(15, 1), Decimal(150, 2));
    EXPECT_LT(Decimal(149, 2), Decimal(15, 1));
    EXPECT_LT(Decimal(-1, 0), Decimal(-5, 1));
    // Bringing both to 18 places would need about 10^36 units, far past int64, so the order has to
    // come out without a plain int64 rescale.
    EXPECT_GT(Decimal(999999999999999999LL, 0), Decimal(999999999999999999LL, 18));
    EXPECT_LT(Decimal(-999999999999999999LL, 0), Decimal(-1, 18));
}

TEST(Decimal, MultiplyAndRatioRound) {
    // 5.50 hours x 40.00 = 220.00
    EXPECT_EQ(Decimal::multiply(Decimal(550, 2), Decimal(4000, 2), 2)->units(), 22000);
    // 0.33 x 0.15 = 0.0495 -> 0.05 to nearest, 0.04 cut
    EXPECT_EQ(Decimal::multiply(Decimal(33, 2), Decimal(15, 2), 2)->units(), 5);
    EXPECT_EQ(Decimal::multiply(Decimal(33, 2), Decimal(15, 2), 2, Rounding::TowardZero)->units(),
              4);
    EXPECT_EQ(Decimal::multiply(Decimal(-33, 2), Decimal(15, 2), 2)->units(), -5);
    // 20 minutes = 120000 hundredths of a second = 0.33 hours; 40 minutes 0.67
    EXPECT_EQ(Decimal::ratio(120000, 360000, 2)->units(), 33);
    EXPECT_EQ(Decimal::ratio(240000, 360000, 2)->units(), 67);
    EXPECT_EQ(Decimal::ratio(-240000, 360000, 2)->units(), -67);
    EXPECT_EQ(Decimal::ratio(240000, 360000, 2, Rounding::TowardZero)->units(), 66);
    // An exact half goes away from zero: 125 thousandths are 12.5 hundredths and become 13, where
    // rounding halves to even would give 12. The negative mirrors it.
    EXPECT_EQ(Decimal(125, 3).rounded(2)->units(), 13);
    EXPECT_EQ(Decimal(-125, 3).rounded(2)->units(), -13);
}

}  // namespace
}  // namespace vx::runtime
