#pragma once
// Time numbers: a time of day as hundredths of a second after midnight plus one, so
// midnight is 1 and 23:59:59.99 is 8640000; 0 means "no time".

#include <cstdint>

namespace vx::runtime {

using TimeNumber = std::int32_t;

inline constexpr TimeNumber kNoTime = 0;
inline constexpr TimeNumber kMidnight = 1;
inline constexpr TimeNumber kLastTime = 8640000;  // 23:59:59.99
inline constexpr std::int32_t kHundredthsPerHour = 360000;

struct TimeParts {
    int hours = 0;       // 0 .. 23
    int minutes = 0;     // 0 .. 59
    int seconds = 0;     // 0 .. 59
    int hundredths = 0;  // 0 .. 99
    bool operator==(const TimeParts&) const = default;
};

// True for kMidnight .. kLastTime.
bool isValidTime(std::int64_t time);

// The time number of h:m:s.hh, or 0 when a part is out of range.
TimeNumber timeFromHms(int hours, int minutes, int seconds = 0, int hundredths = 0);

// The parts of a valid time number; all zero for 0 or an out-of-range number (check
// isValidTime first where the difference matters).
TimeParts timeParts(std::int64_t time);

}  // namespace vx::runtime
