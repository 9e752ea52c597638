#pragma once
// Today's date and the time of day, behind an interface so that tests (and anything
// that must not depend on the wall clock) can fix them.

#include "day_number.h"
#include "time_number.h"

namespace vx::runtime {

class Clock {
public:
    virtual ~Clock() = default;
    // Today's date in local time as a day number (never 0).
    virtual DayNumber today() const = 0;
    // The local time of day as a time number (never 0).
    virtual TimeNumber now() const = 0;
};

// The machine's local clock.
class SystemClock : public Clock {
public:
    DayNumber today() const override;
    TimeNumber now() const override;
};

// A clock that says what it is told; starts at 01/01/2000, midnight.
class FixedClock : public Clock {
public:
    FixedClock() = default;
    FixedClock(DayNumber today, TimeNumber now) : m_today(today), m_now(now) {}
    DayNumber today() const override { return m_today; }
    TimeNumber now() const override { return m_now; }
    void setToday(DayNumber day) { m_today = day; }
    void setNow(TimeNumber time) { m_now = time; }

private:
    DayNumber m_today = 730120;  // 01/01/2000
    TimeNumber m_now = kMidnight;
};

}  // namespace vx::runtime
