/*
 * Checks the conversions between calendar dates and day numbers, and between clock times and time
 * numbers, then the clocks that hand out such numbers. Dates are tried against a fixed table, at
 * the edges of the valid range and in a day-by-day walk over two centuries. The clock tests build
 * on both conversions, using them to set a clock and to judge its answers.
 */
#include <gtest/gtest.h>

#include "platform/runtime/clock.h"
#include "platform/runtime/day_number.h"
#include "platform/runtime/time_number.h"

namespace vx::runtime {
namespace {

struct DayCase {
    int y, m, d;
    // Counted from 1 at 0001-01-01, so 0001-12-31 is 365 and 0002-01-01 is 366.
    DayNumber day;
};

class DayNumberTable : public ::testing::TestWithParam<DayCase> {};

// Reference ordinals: Python's date(y, m, d).toordinal().
INSTANTIATE_TEST_SUITE_P(
    Ordinals, DayNumberTable,
    ::testing::Values(DayCase{1, 1, 1, 1}, DayCase{1, 12, 31, 365}, DayCase{2, 1, 1, 366},
                      DayCase{1582, 10, 4, 577725}, DayCase{1900, 2, 28, 693654},
                      DayCase{1900, 3, 1, 693655}, DayCase{1970, 1, 1, 719163},
                      DayCase{2000, 2, 29, 730179}, DayCase{2000, 3, 1, 730180},
                      DayCase{2024, 2, 29, 738945}, DayCase{9999, 12, 31, kLastDay}));

TEST_P(DayNumberTable, BothWays) {
    const DayCase c = GetParam();
    EXPECT_EQ(dayFromDate(c.y, c.m, c.d), c.day);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(dateFromDay(c.day), (CivilDate{c.y, c.m, c.d}));
}

TEST(DayNumber, InvalidDatesGiveNoDate) {
    // 1900 divides by 100 but not by 400, so it has no 29 February; the last two rows fall just
    // outside years 1 to 9999.
    const int bad[][3] = {{1900, 2, 29}, {2023, 2, 29}, {2024, 2, 30}, {2024, 2, 31},
                          {2024, 4, 31}, {2024, 13, 1}, {2024, 0, 10}, {2024, 1, 0},
                          {0, 1, 1},     {10000, 1, 1}};
    for (const auto& b : bad) {
        EXPECT_FALSE(isValidDate(b[0], b[1], b[2])) << b[0] << '-' << b[1] << '-' << b[2];
        EXPECT_EQ(dayFromDate(b[0], b[1], b[2]), kNoDate);
    }
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_FALSE(isLeapYear(1900));
}

TEST(DayNumber, OutOfRangeDayIsNullDate) {
    EXPECT_TRUE(dateFromDay(0).isNull());
    EXPECT_TRUE(dateFromDay(-5).isNull());
    EXPECT_TRUE(dateFromDay(kLastDay + 1).isNull());
    EXPECT_FALSE(isValidDay(0));
}

TEST(DayNumber, RoundTripEveryDayAcrossCenturyLeapRules) {
    // 1899-01-01 .. 2101-12-31 crosses both a skipped (1900, 2100) and a kept (2000) leap day.
    const DayNumber first = dayFromDate(1899, 1, 1), last = dayFromDate(2101, 12, 31);
    // Starts at 1898-12-31, so the first pass has a real predecessor to compare with.
    CivilDate prev = dateFromDay(first - 1);
    for (DayNumber n = first; n <= last; ++n) {
        const CivilDate d = dateFromDay(n);
        // ASSERT ends the walk at the first bad day instead of reporting tens of thousands.
        ASSERT_EQ(dayFromDate(d.year, d.month, d.day), n);
        // consecutive: either the next day of the month or the first of the next month
        const bool nextDay = d.year == prev.year && d.month == prev.month && d.day == prev.day + 1;
        // The remainder wraps December to January: 12 % 12 + 1 is 1.
        const bool nextMonth = d.day == 1 && (d.month == prev.month % 12 + 1);
        ASSERT_TRUE(nextDay || nextMonth) << n;
        prev = d;
    }
}

TEST(DayNumber, ArithmeticIsAddingDays) {
    EXPECT_EQ(dateFromDay(dayFromDate(2024, 2, 28) + 1), (CivilDate{2024, 2, 29}));
    EXPECT_EQ(dateFromDay(dayFromDate(2023, 2, 28) + 1), (CivilDate{2023, 3, 1}));
    EXPECT_EQ(dateFromDay(dayFromDate(2024, 12, 31) + 1), (CivilDate{2025, 1, 1}));
}

TEST(TimeNumber, PartsAndLimits) {
    // Midnight is 1, which leaves 0 free as an invalid time.
    EXPECT_EQ(timeFromHms(0, 0, 0, 0), 1);
    EXPECT_EQ(timeFromHms(23, 59, 59, 99), kLastTime);
    EXPECT_EQ(timeFromHms(1, 0), 360001);
    // Hundredths of a second since midnight plus one: 63015 seconds give 6301500, plus 42 and 1
    // makes 6301543.
    EXPECT_EQ(timeFromHms(17, 30, 15, 42), ((17 * 60 + 30) * 60 + 15) * 100 + 42 + 1);
    EXPECT_EQ(timeParts(timeFromHms(17, 30, 15, 42)), (TimeParts{17, 30, 15, 42}));
    EXPECT_EQ(timeFromHms(24, 0), kNoTime);
    EXPECT_EQ(timeFromHms(12, 60), kNoTime);
    EXPECT_EQ(timeFromHms(-1, 0), kNoTime);
    EXPECT_FALSE(isValidTime(0));
    EXPECT_FALSE(isValidTime(kLastTime + 1));
    EXPECT_EQ(timeParts(kLastTime + 1), TimeParts{});
}

TEST(Clock, SystemClockAnswersValidValues) {
    SystemClock clock;
    EXPECT_TRUE(isValidDay(clock.today()));
    // The real date moves on, so only a lower bound can be tested.
    EXPECT_GT(clock.today(), dayFromDate(2020, 1, 1));
    EXPECT_TRUE(isValidTime(clock.now()));
}

TEST(Clock, FixedClockSaysWhatItIsTold) {
    FixedClock clock(dayFromDate(2024, 3, 1), timeFromHms(9, 0));
    // Reads go through the base interface, while setNow below changes the same object.
    const Clock& c = clock;
    EXPECT_EQ(c.today(), dayFromDate(2024, 3, 1));
    clock.setNow(timeFromHms(14, 30));
    EXPECT_EQ(c.now(), timeFromHms(14, 30));
}

}  // namespace
}  // namespace vx::runtime
