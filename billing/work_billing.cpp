#include "billing/work_billing.h"

#include "data/field_ids.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/time_number.h"

namespace vx::billing {

namespace {
using namespace data::wrk;

// 360000 hundredths of a second make an hour; ET is kept in hundredths of an hour.
constexpr std::int64_t kHundredthsPerHundredthHour = 3600;

// a / b to the nearest whole number, halves away from zero (b > 0).
std::int64_t roundedQuotient(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b, r = a % b;
    if (2 * (r < 0 ? -r : r) >= b) return a < 0 ? q - 1 : q + 1;
    return q;
}
}  // namespace

bool computeAmount(data::RecordBuffer& work) {
    // ET and RATE both have two places: their product has four.
    const auto amount = runtime::Decimal::multiply(runtime::Decimal(work.decimal(ET), 2),
                                                   runtime::Decimal(work.decimal(RATE), 2), 2);
    // setDecimal leaves the field as it was when the figure does not fit.
    return amount && work.setDecimal(AMT, amount->units());
}

bool computeBilling(data::RecordBuffer& work) {
    const std::int64_t dayHours = (work.date(DATEOUT) - work.date(DATEIN)) * 24;
    const std::int64_t timeUnits =
        roundedQuotient(work.time(TIMEOUT) - work.time(TIMEIN), kHundredthsPerHundredthHour);
    return work.setDecimal(ET, dayHours * 100 + timeUnits) && computeAmount(work);
}

void keepDateOutAfterIn(data::RecordBuffer& work) {
    if (work.date(DATEOUT) < work.date(DATEIN)) work.setDate(DATEOUT, work.date(DATEIN));
    keepTimeOutAfterIn(work);
}

void keepTimeOutAfterIn(data::RecordBuffer& work) {
    const bool noTimeOut = work.time(TIMEOUT) == runtime::kNoTime;
    if ((noTimeOut || work.date(DATEOUT) <= work.date(DATEIN)) &&
        work.time(TIMEOUT) < work.time(TIMEIN))
        work.setTime(TIMEOUT, work.time(TIMEIN));
}

}  // namespace vx::billing
