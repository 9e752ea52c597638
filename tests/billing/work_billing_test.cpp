// The elapsed hours and the amount of a work record, and the end kept after the start.

#include "billing/work_billing.h"

#include <gtest/gtest.h>

#include "data/dictionary.h"
#include "data/field_ids.h"
#include "platform/runtime/time_number.h"

using namespace vx;
using namespace vx::data::wrk;

namespace {

struct Span {
    const char* name;
    std::int64_t dayIn, dayOut;
    int inH, inM, outH, outM;  // outH < 0: no time out
    std::int64_t rate;         // cents an hour
    std::int64_t et, amt;      // hundredths
};

// A work record of the span, in its own buffer.
struct WorkRecord : data::RecordBuffer {
    explicit WorkRecord(const Span& s);
};

WorkRecord::WorkRecord(const Span& s) : data::RecordBuffer(data::workDef()) {
    data::RecordBuffer& w = *this;
    w.clear();
    w.setDate(DATEIN, s.dayIn);
    w.setDate(DATEOUT, s.dayOut);
    w.setTime(TIMEIN, runtime::timeFromHms(s.inH, s.inM));
    w.setTime(TIMEOUT, s.outH < 0 ? runtime::kNoTime : runtime::timeFromHms(s.outH, s.outM));
    w.setDecimal(RATE, s.rate);
}

class Billing : public testing::TestWithParam<Span> {};

TEST_P(Billing, ElapsedHoursAndAmount) {
    const Span& s = GetParam();
    WorkRecord w(s);
    EXPECT_TRUE(billing::computeBilling(w));
    EXPECT_EQ(w.decimal(ET), s.et);
    EXPECT_EQ(w.decimal(AMT), s.amt);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, Billing,
    testing::Values(Span{"sameDay", 739000, 739000, 9, 0, 14, 30, 4000, 550, 22000},
                    Span{"twentyMinutesToTheNearestHundredth", 739000, 739000, 9, 0, 9, 20, 10000,
                         33, 3300},
                    Span{"fortyMinutesRoundsUp", 739000, 739000, 9, 0, 9, 40, 10000, 67, 6700},
                    Span{"acrossMidnight", 739000, 739001, 23, 0, 1, 0, 1250, 200, 2500},
                    Span{"threeDaysAndAnHour", 739000, 739003, 8, 0, 9, 0, 100, 7300, 7300}),
    [](const testing::TestParamInfo<Span>& i) { return std::string(i.param.name); });

// A product beyond the 9 digits of WRK:AMT is refused, and no other figure takes its
// place: the amount keeps what it had (the form then refuses the entry and the save).
TEST(BillingOut, AnAmountTooLargeIsRefusedAndNoOtherFigureStored) {
    WorkRecord w(Span{"", 739000, 739999, 0, 0, 0, 0, 999999999, 0, 0});
    w.setDecimal(AMT, 12345);
    EXPECT_FALSE(billing::computeBilling(w));
    EXPECT_EQ(w.decimal(ET), 2397600);  // the hours fit; only the amount does not
    EXPECT_EQ(w.decimal(AMT), 12345);
    // 9,999,999.99 still fits; a cent more does not.
    w.setDecimal(ET, 100);
    w.setDecimal(RATE, 999999999);
    EXPECT_TRUE(billing::computeAmount(w));
    EXPECT_EQ(w.decimal(AMT), 999999999);
    w.setDecimal(ET, 101);
    EXPECT_FALSE(billing::computeAmount(w));
    EXPECT_EQ(w.decimal(AMT), 999999999);
}

TEST(BillingOut, ANotClockedOutRecordEndsWhereItStarted) {
    WorkRecord w(Span{"", 739000, 0, 9, 0, -1, 0, 4000, 0, 0});
    billing::keepDateOutAfterIn(w);
    EXPECT_TRUE(billing::computeBilling(w));
    EXPECT_EQ(w.date(DATEOUT), 739000);
    EXPECT_EQ(w.time(TIMEOUT), runtime::timeFromHms(9, 0));
    EXPECT_EQ(w.decimal(ET), 0);
    EXPECT_EQ(w.decimal(AMT), 0);
}

TEST(BillingOut, AnEarlierHourIsRaisedOnTheSameDayOnly) {
    // Same day: 08:00 out after 09:00 in is raised to 09:00.
    WorkRecord same(Span{"", 739000, 739000, 9, 0, 8, 0, 0, 0, 0});
    billing::keepTimeOutAfterIn(same);
    EXPECT_EQ(same.time(TIMEOUT), runtime::timeFromHms(9, 0));
    // The next day at 01:00 after 23:00 is two hours of work, not a whole day.
    for (auto keep : {&billing::keepDateOutAfterIn, &billing::keepTimeOutAfterIn}) {
        WorkRecord night(Span{"", 739000, 739001, 23, 0, 1, 0, 0, 0, 0});
        keep(night);
        EXPECT_TRUE(billing::computeBilling(night));
        EXPECT_EQ(night.time(TIMEOUT), runtime::timeFromHms(1, 0));
        EXPECT_EQ(night.decimal(ET), 200);
    }
    // A Date Out before the Date In becomes the Date In.
    WorkRecord back(Span{"", 739005, 739001, 9, 0, 17, 0, 0, 0, 0});
    billing::keepDateOutAfterIn(back);
    EXPECT_EQ(back.date(DATEOUT), 739005);
    EXPECT_EQ(back.time(TIMEOUT), runtime::timeFromHms(17, 0));
}

// A later Date Out with no Time Out: the hours are those of the times saved, so the empty
// Time Out becomes the Time In (a whole day), not "up to midnight" (15.00 from 09:00).
TEST(BillingOut, ALaterDayWithoutATimeOutIsWholeDays) {
    for (auto keep : {&billing::keepDateOutAfterIn, &billing::keepTimeOutAfterIn}) {
        WorkRecord w(Span{"", 739000, 739001, 9, 0, -1, 0, 1000, 0, 0});
        keep(w);
        EXPECT_TRUE(billing::computeBilling(w));
        EXPECT_EQ(w.time(TIMEOUT), runtime::timeFromHms(9, 0));
        EXPECT_EQ(w.decimal(ET), 2400);
        EXPECT_EQ(w.decimal(AMT), 24000);
    }
}

}  // namespace
