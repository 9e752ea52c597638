/*
 * Converts between calendar dates and day numbers through std::chrono, whose day count starts at
 * 1970-01-01 and is shifted here by a fixed offset. Both directions check their input first and
 * answer bad input with the null value.
 */
#include "day_number.h"

#include <chrono>

namespace vx::runtime {

namespace {
namespace chr = std::chrono;
// Day number of 1970-01-01, the epoch of std::chrono::sys_days.
constexpr std::int64_t kUnixEpochDay = 719163;
}  // namespace

bool isLeapYear(int year) { return chr::year{year}.is_leap(); }

bool isValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    return chr::year_month_day{chr::year{year}, chr::month{unsigned(month)},
                               chr::day{unsigned(day)}}
        .ok();
}

bool isValidDay(std::int64_t day) { return day >= kFirstDay && day <= kLastDay; }

DayNumber dayFromDate(int year, int month, int day) {
    if (!isValidDate(year, month, day)) return kNoDate;
    const chr::sys_days d{
        chr::year_month_day{chr::year{year}, chr::month{unsigned(month)}, chr::day{unsigned(day)}}};
    // 1970-01-02 is one day after the epoch and gives 719164; dates before 1970 have a negative
    // count, which the offset lifts to 1 or more.
    return DayNumber(d.time_since_epoch().count() + kUnixEpochDay);
}

CivilDate dateFromDay(std::int64_t day) {
    if (!isValidDay(day)) return {};
    const chr::year_month_day ymd{chr::sys_days{chr::days{day - kUnixEpochDay}}};
    return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
}

}  // namespace vx::runtime
