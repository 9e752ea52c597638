#pragma once
// The figures of a work record in the Work record buffer: the elapsed hours from its
// dates and times in and out, and the amount from those hours and the rate.

#include "data/record_buffer.h"

namespace vx::billing {

// WRK:ET = whole days between Date In and Date Out x 24, plus the hours between Time In
// and Time Out (negative when Time Out is the earlier), to two places; then the amount.
void computeBilling(data::RecordBuffer& work);
// WRK:AMT = WRK:ET x WRK:RATE, to two places (to the nearest cent); 0.00 when the
// product is more than the field holds.
void computeAmount(data::RecordBuffer& work);

// The end of the work is not before its start. Date Out accepted: a Date Out before the
// Date In becomes the Date In, then the Time Out as below.
void keepDateOutAfterIn(data::RecordBuffer& work);
// Time Out accepted: unless the work ends on a later day than it began, a Time Out
// before the Time In becomes the Time In. A later day's earlier hour stays as it is (in
// at 23:00, out at 01:00 the next day is two hours).
void keepTimeOutAfterIn(data::RecordBuffer& work);

}  // namespace vx::billing
