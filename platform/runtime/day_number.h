#pragma once
// Day numbers: the one form in which dates are computed with and stored. Day 1 is
// 1 January of year 1 in the proleptic Gregorian calendar (the same count as Python's
// date.toordinal()); 0 means "no date". Date arithmetic is plain integer addition of
// whole days, so a day number plus 30 is the date 30 days later.

#include <cstdint>

namespace vx::runtime {

using DayNumber = std::int32_t;

inline constexpr DayNumber kNoDate = 0;
inline constexpr DayNumber kFirstDay = 1;       // 01/01/0001
inline constexpr DayNumber kLastDay = 3652059;  // 12/31/9999

struct CivilDate {
    int year = 0;   // 1 .. 9999; 0 for "no date"
    int month = 0;  // 1 .. 12
    int day = 0;    // 1 .. 31
    bool isNull() const { return year == 0; }
    bool operator==(const CivilDate&) const = default;
};

// True when y/m/d names a real day in years 1 .. 9999 (31/02 and 29/02 of a
// non-leap year are not real days).
bool isValidDate(int year, int month, int day);

// True for day numbers kFirstDay .. kLastDay (0, "no date", is not a valid day).
bool isValidDay(std::int64_t day);

// The day number of y/m/d, or 0 when the date is not valid.
DayNumber dayFromDate(int year, int month, int day);

// The calendar date of a day number; a null CivilDate ({0,0,0}) for 0 or any number
// outside kFirstDay .. kLastDay.
CivilDate dateFromDay(std::int64_t day);

bool isLeapYear(int year);

}  // namespace vx::runtime
