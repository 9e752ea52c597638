/*
 * Converts between clock parts and a single time number, refusing values out of range in both
 * directions.
 */
#include "time_number.h"

namespace vx::runtime {

bool isValidTime(std::int64_t time) { return time >= kMidnight && time <= kLastTime; }

TimeNumber timeFromHms(int hours, int minutes, int seconds, int hundredths) {
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 ||
        hundredths < 0 || hundredths > 99)
        return kNoTime;
    // The 1 added keeps midnight apart from kNoTime: 01:00:00.00 gives 360001.
    return TimeNumber(((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths + 1);
}

TimeParts timeParts(std::int64_t time) {
    if (!isValidTime(time)) return {};
    // Back to a count from zero, so 360001 splits into exactly 1 hour.
    std::int64_t t = time - 1;
    TimeParts p;
    p.hundredths = int(t % 100);
    t /= 100;
    p.seconds = int(t % 60);
    t /= 60;
    p.minutes = int(t % 60);
    p.hours = int(t / 60);
    return p;
}

}  // namespace vx::runtime
