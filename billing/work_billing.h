#pragma once
// The figures of a work record in the Work record buffer: the elapsed hours from its
// dates and times in and out, and the amount from those hours and the rate.

#include "data/record_buffer.h"

namespace vx::billing {

// WRK:ET = whole days between Date In and Date Out x 24, plus the hours between Time In
// and Time Out (negative when Time Out is the earlier), to two places; then the amount.
// False when the hours or the amount are more than their field holds: that field keeps
// what it had, and the record must not be saved so (its figures would not agree).
[[nodiscard]] bool computeBilling(data::RecordBuffer& work);
// WRK:AMT = WRK:ET x WRK:RATE, to two places (to the nearest cent). False when the
// product is more than the field holds (9,999,999.99): WRK:AMT keeps what it had.
[[nodiscard]] bool computeAmount(data::RecordBuffer& work);

// The end of the work is not before its start. Date Out accepted: a Date Out before the
// Date In becomes the Date In, then the Time Out as below.
void keepDateOutAfterIn(data::RecordBuffer& work);
// Time Out accepted: unless the work ends on a later day than it began, a Time Out
// before the Time In becomes the Time In. A later day's earlier hour stays as it is (in
// at 23:00, out at 01:00 the next day is two hours). An empty Time Out is no hour at
// all: on any day it becomes the Time In, so the hours figured are those of the times
// saved (the next day with no Time Out is 24.00, not the hours up to midnight).
void keepTimeOutAfterIn(data::RecordBuffer& work);

}  // namespace vx::billing
