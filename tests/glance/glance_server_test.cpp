// The glance on the server driver: the same office in files and on the server gives the
// same bars, every one of every chart, and each bar's list on the server holds what it
// counted.

#include <gtest/gtest.h>

#include "bar_records.h"
#include "data/data_files.h"
#include "data/field_ids.h"
#include "glance/glance_counts.h"
#include "support/both_offices.h"

namespace vx::glance {
namespace {

using namespace data;

// Runs two GlanceCounts over the same records, one reading the files and one the server, and
// compares them bar by bar. Both take the fixed day 739000, so the date ranges fall alike in every
// run. Each server bar's list is then read to its end through barRecords and must hold the bar's
// count. The records have to be written before runAll, which does the counting.
constexpr runtime::DayNumber kToday = 739000;

class GlanceServerTest : public test::BothOffices {
protected:
    GlanceServerTest() : BothOffices("glance") {}

    std::int64_t listed(DataFiles& files, const Bar& bar) { return barRecords(files, bar); }
};

TEST_F(GlanceServerTest, EveryBarIsTheFilesBar) {
    const runtime::DayNumber t = kToday;
    struct Con {
        const char* leadcat;
        const char* user1;
        runtime::DayNumber rcdate, lcl;
    };
    // Categories and salesmen differing in case and accents, hidden ones, days at the
    // charts' edges, and more salesmen than one statement counts.
    std::vector<Con> cons = {
        {"HOT", "ANN", t - 40, t},     {"HOT", "ANN", t - 1, t - 29},
        {"hot", "BOB", t, t - 30},     {"Warm", "BOB", t + 29, t - 3},
        {"Warm", "", t + 30, 0},       {"Hide", "ANN", t + 2, t},
        {"HIDE", "CY", t + 2, t},      {"", "", 0, t - 3},
        {"Cold", "cy", t + 2, 0},      {"Élan", "Zoë", t + 2, t - 1},
        {"élan", "ZOE", t + 3, t - 1}, {"hide", "ann", t + 2, 0},
    };
    // Con keeps bare pointers, so all 300 names are stored before the next loop takes a c_str(); a
    // push_back in between could move the strings and leave earlier pointers dangling.
    std::vector<std::string> salesmen;
    for (int i = 0; i < 300; ++i) salesmen.push_back("S" + std::to_string(i % 130));
    // Dates run on to t + 39 and back to t - 34, past the charts' edges. Names repeat every 130, a
    // multiple of 5, so S5, at i = 5, 135 and 265, has hidden contacts only.
    for (int i = 0; i < 300; ++i)
        cons.push_back(
            {i % 5 ? "Warm" : "Hide", salesmen[size_t(i)].c_str(), t + i % 40, t - i % 35});
    addRecords(FileId::Contacts, int(cons.size()), [&](RecordBuffer& b, int i) {
        const Con& c = cons[size_t(i)];
        b.setNumber(con::PID, i + 1);
        b.setText(con::LEADCAT, c.leadcat);
        b.setText(con::USER1, c.user1);
        b.setDate(con::RCDATE, c.rcdate);
        b.setDate(con::LCL, c.lcl);
    });
    const char* types[] = {"Quote", "quote", "Complaint", "", "Quote"};
    addRecords(FileId::Issue, 5, [&](RecordBuffer& b, int i) {
        b.setLong(iss::NUM, i + 1);
        b.setText(iss::TYPE, types[i]);
        b.setDate(iss::DATEORG, t - 5);
        b.setDate(iss::DATERES, i == 4 ? t : 0);
    });
    const runtime::DayNumber monday = weekStart(t);
    addRecords(FileId::Work, 40, [&](RecordBuffer& b, int i) {
        b.setDecimal(wrk::NUM, i + 1);
        b.setDecimal(wrk::PID, 1);
        // Three days apart, going back from this week's Sunday: i = 0, 1 and 2 fall on its Sunday,
        // Thursday and Monday, and sum to 150 in ET and 7500 in AMT.
        b.setDate(wrk::DATEIN, monday + 6 - i * 3);
        b.setDecimal(wrk::ET, 25 * (i + 1));
        b.setDecimal(wrk::AMT, 1250 * (i + 1));
    });

    GlanceCounts files(*m_files, t, true), server(*m_server, t, true);
    files.runAll();
    server.runAll();
    ASSERT_TRUE(server.done());
    ASSERT_EQ(server.error(), "");
    ASSERT_EQ(files.error(), "");
    int bars = 0;
    for (ChartId id : {ChartId::RecallsDue, ChartId::LastCalls, ChartId::LeadCategories,
                       ChartId::Salesmen, ChartId::OpenIssues, ChartId::HoursBilled}) {
        const Chart* a = files.chart(id);
        const Chart* b = server.chart(id);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // The loop indexes both charts with one i, so the sizes must agree first. Labels are
        // matched by position, which also compares the order of the groups.
        ASSERT_EQ(a->bars.size(), b->bars.size()) << a->title;
        for (size_t i = 0; i < a->bars.size(); ++i) {
            const Bar &x = a->bars[i], &y = b->bars[i];
            EXPECT_EQ(x.label, y.label) << a->title << " #" << i;
            EXPECT_EQ(x.count, y.count) << a->title << " / " << x.label;
            EXPECT_EQ(x.hours, y.hours) << a->title << " / " << x.label;
            EXPECT_EQ(x.amount, y.amount) << a->title << " / " << x.label;
            EXPECT_EQ(listed(*m_server, y), y.count) << a->title << " / " << y.label;
            ++bars;
        }
    }
    EXPECT_GT(bars, 150);  // the salesmen alone are 130 and more
}

}  // namespace
}  // namespace vx::glance
