#include "clock.h"

#include <QDateTime>

namespace vx::runtime {

DayNumber SystemClock::today() const {
    const QDate d = QDate::currentDate();
    return dayFromDate(d.year(), d.month(), d.day());
}

TimeNumber SystemClock::now() const {
    // Milliseconds are cut to hundredths, not rounded, so 23:59:59.999 stays in the day.
    return TimeNumber(QTime::currentTime().msecsSinceStartOfDay() / 10 + 1);
}

}  // namespace vx::runtime
