// The glance's figures against counts done by hand in SQL on the files themselves, every
// bar of every chart; the list each bar opens holding exactly the records it counted;
// and every count statement seeking a key's index where the file has one.

#include "glance/glance_counts.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "bar_records.h"
#include "data/data_files.h"
#include "data/field_ids.h"
#include "platform/storage/database.h"
#include "platform/storage/sqlite_view.h"
#include "support/query_plans.h"

namespace vx::glance {
namespace {

using namespace data;

constexpr runtime::DayNumber kToday = 739000;  // a Wednesday

struct Con {
    std::int64_t pid;
    const char* leadcat;
    const char* user1;
    runtime::DayNumber rcdate;
    runtime::DayNumber lcl;
};

class GlanceCountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_files = std::make_unique<DataFiles>(storage::openSqliteDatabase(dir()), m_errors);
    }
    std::string dir() const { return m_dir.path().toStdString(); }

    template <typename Fill>
    void addRecords(FileId id, int n, Fill fill) {
        auto& set = m_files->of(id);
        set.rm.open();
        ASSERT_EQ(set.fm.ensureOpen(), Outcome::Ok);
        storage::Transaction tx(m_files->database(), {set.fm.file()});
        ASSERT_TRUE(tx.active());
        for (int i = 0; i < n; ++i) {
            set.buffer.clear();
            fill(set.buffer, i);
            ASSERT_TRUE(set.fm.file()->add(set.buffer.record()).ok());
        }
        ASSERT_TRUE(tx.commit().ok());
        set.rm.close();
    }
    void addContacts(const std::vector<Con>& cons) {
        addRecords(FileId::Contacts, int(cons.size()), [&](RecordBuffer& b, int i) {
            const Con& c = cons[size_t(i)];
            b.setNumber(con::PID, c.pid);
            b.setText(con::LEADCAT, c.leadcat);
            b.setText(con::USER1, c.user1);
            b.setDate(con::RCDATE, c.rcdate);
            b.setDate(con::LCL, c.lcl);
        });
    }

    // One number by hand: `sql` on the file named, opened on its own by the sqlite3 API.
    std::int64_t bySql(const char* file, const std::string& sql,
                       const std::vector<std::int64_t>& binds = {}) {
        sqlite3* db = nullptr;
        const std::string path = dir() + "/" + file;
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        for (size_t i = 0; i < binds.size(); ++i) sqlite3_bind_int64(st, int(i + 1), binds[i]);
        std::int64_t n = -1;
        if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    }
    std::int64_t listed(const Bar& bar) { return barRecords(*m_files, bar); }
    void expectListsMatch(const Chart& c) {
        for (const Bar& b : c.bars) EXPECT_EQ(listed(b), b.count) << c.title << " / " << b.label;
    }

    QTemporaryDir m_dir;
    runtime::ScriptedSink m_sink;
    runtime::ErrorManager m_errors{&m_sink};
    std::unique_ptr<DataFiles> m_files;
};

TEST_F(GlanceCountsTest, EveryContactChartBarIsTheCountDoneByHand) {
    const runtime::DayNumber t = kToday;
    addContacts({
        {1, "HOT", "ANN", t - 40, t},
        {2, "HOT", "ANN", t - 1, t - 29},   // the first day of the calls chart
        {3, "hot", "BOB", t, t - 30},       // a day before it
        {4, "Warm", "BOB", t + 29, t - 3},  // the last day ahead
        {5, "Warm", "", t + 30, 0},         // a day after it; no salesman
        {6, "Hide", "ANN", t + 2, t},       // hidden: out of every chart but the categories
        {7, "HIDE", "CY", t + 2, t},        // not "Hide" as the filters compare it
        {8, "", "", 0, t - 3},              // in no key but the physical order
        {9, "Cold", "cy", t + 2, 0},
        {10, "Warm", "ANN", t + 2, t - 1},
        {11, "Hide", "ZED", t + 2, 0},  // a salesman of hidden contacts only: no bar
        {12, "Hide", "", 0, 0},         // in neither the recall nor the salesman key
        {13, "hide", "ann", t + 2, 0},  // shown; "ann" is ANN as the key compares
    });
    GlanceCounts counts(*m_files, t, false);
    counts.runAll();
    ASSERT_TRUE(counts.done());
    ASSERT_EQ(counts.error(), "");
    EXPECT_EQ(counts.chart(ChartId::HoursBilled), nullptr);  // billing is off

    // Exactly "Hide", with case, as the browse's filter compares (the column itself
    // compares without case).
    const std::string notHidden = " AND LEADCAT IS NOT 'Hide' COLLATE BINARY";
    const Chart& recalls = *counts.chart(ChartId::RecallsDue);
    ASSERT_EQ(recalls.bars.size(), size_t(1 + kDaysAhead));
    EXPECT_EQ(
        recalls.bars[0].count,
        bySql("CONTACTS.TPS",
              "SELECT COUNT(*) FROM Contacts WHERE RCDATE > 0 AND RCDATE < ?" + notHidden, {t}));
    EXPECT_EQ(recalls.bars[0].count, 2);
    for (int i = 0; i < kDaysAhead; ++i)
        EXPECT_EQ(recalls.bars[size_t(1 + i)].count,
                  bySql("CONTACTS.TPS",
                        "SELECT COUNT(*) FROM Contacts WHERE RCDATE = ?" + notHidden, {t + i}))
            << "day " << i;
    EXPECT_EQ(recalls.bars[3].count, 4);  // 7, 9, 10 and 13 on t + 2

    const Chart& calls = *counts.chart(ChartId::LastCalls);
    ASSERT_EQ(calls.bars.size(), size_t(kDaysBack));
    std::int64_t callsShown = 0;
    for (int i = 0; i < kDaysBack; ++i) {
        const runtime::DayNumber day = t - (kDaysBack - 1) + i;
        EXPECT_EQ(
            calls.bars[size_t(i)].count,
            bySql("CONTACTS.TPS", "SELECT COUNT(*) FROM Contacts WHERE LCL = ?" + notHidden, {day}))
            << "day " << i;
        callsShown += calls.bars[size_t(i)].count;
    }
    EXPECT_EQ(callsShown, 6);  // not 3 (a day too early) nor 6 (hidden)

    // Categories as the key groups them, HOT first; every contact with a category.
    const Chart& cats = *counts.chart(ChartId::LeadCategories);
    ASSERT_FALSE(cats.bars.empty());
    EXPECT_EQ(QString::fromStdString(cats.bars[0].label).toUpper(), "HOT");
    std::int64_t inCats = 0;
    for (const Bar& b : cats.bars) {
        EXPECT_EQ(b.count, bySql("CONTACTS.TPS", "SELECT COUNT(*) FROM Contacts WHERE LEADCAT = '" +
                                                     b.label + "' COLLATE NOCASE"))
            << b.label;
        inCats += b.count;
    }
    EXPECT_EQ(cats.bars[0].count, 3);
    EXPECT_EQ(inCats, bySql("CONTACTS.TPS", "SELECT COUNT(*) FROM Contacts WHERE LEADCAT <> ''"));

    const Chart& sales = *counts.chart(ChartId::Salesmen);
    std::map<std::string, std::int64_t> bySalesman;
    for (const Bar& b : sales.bars) bySalesman[b.label] = b.count;
    // The salesman key holds a contact with a recall date and no salesman too.
    EXPECT_EQ(bySalesman, (std::map<std::string, std::int64_t>{
                              {"(none)", 1}, {"ANN", 4}, {"BOB", 2}, {"CY", 2}}));
    for (const Bar& b : sales.bars)
        if (b.label != "(none)") {
            EXPECT_EQ(b.count,
                      bySql("CONTACTS.TPS", "SELECT COUNT(*) FROM Contacts WHERE USER1 = '" +
                                                b.label + "' COLLATE NOCASE" + notHidden));
        }

    for (ChartId id :
         {ChartId::RecallsDue, ChartId::LastCalls, ChartId::LeadCategories, ChartId::Salesmen})
        expectListsMatch(*counts.chart(id));
}

TEST_F(GlanceCountsTest, IssuesAndTheWorkLogByWeekWithHoursAndAmounts) {
    const runtime::DayNumber t = kToday;
    struct Iss {
        const char* type;
        runtime::DayNumber res;
    };
    const std::vector<Iss> issues = {{"Quote", 0},     {"Quote", 0}, {"Quote", t - 1},
                                     {"Complaint", 0}, {"", 0},      {"Complaint", t}};
    addRecords(FileId::Issue, int(issues.size()), [&](RecordBuffer& b, int i) {
        b.setLong(iss::NUM, i + 1);
        b.setText(iss::TYPE, issues[size_t(i)].type);
        b.setDate(iss::DATEORG, t - 5);
        b.setDate(iss::DATERES, issues[size_t(i)].res);
    });
    const runtime::DayNumber monday = weekStart(t);
    ASSERT_EQ((monday - 1) % 7, 0);
    struct Wrk {
        runtime::DayNumber in;
        std::int64_t et, amt;
    };
    const std::vector<Wrk> work = {
        {monday, 150, 7500},                          // this week's first day
        {monday + 6, 25, 1250},                       // and its last
        {monday - 1, 100, 5000},                      // last week's Sunday
        {monday - 7 * kWeeksBack, 999, 99900},        // a week before the chart
        {monday - 7 * (kWeeksBack - 1), 200, 10000},  // the chart's first week
    };
    addRecords(FileId::Work, int(work.size()), [&](RecordBuffer& b, int i) {
        b.setDecimal(wrk::NUM, i + 1);
        b.setDecimal(wrk::PID, 1);
        b.setDate(wrk::DATEIN, work[size_t(i)].in);
        b.setDecimal(wrk::ET, work[size_t(i)].et);
        b.setDecimal(wrk::AMT, work[size_t(i)].amt);
    });
    GlanceCounts counts(*m_files, t, true);
    counts.runAll();
    ASSERT_EQ(counts.error(), "");

    const Chart& open = *counts.chart(ChartId::OpenIssues);
    std::map<std::string, std::int64_t> byType;
    for (const Bar& b : open.bars) byType[b.label] = b.count;
    EXPECT_EQ(byType,
              (std::map<std::string, std::int64_t>{{"(none)", 1}, {"Complaint", 1}, {"Quote", 2}}));
    for (const Bar& b : open.bars)
        EXPECT_EQ(b.count,
                  bySql("ISSUE.TPS", "SELECT COUNT(*) FROM Issue WHERE DATERES = 0 AND TYPE = '" +
                                         (b.label == "(none)" ? std::string() : b.label) + "'"));
    expectListsMatch(open);

    const Chart& hours = *counts.chart(ChartId::HoursBilled);
    ASSERT_TRUE(hours.summed);
    ASSERT_EQ(hours.bars.size(), size_t(kWeeksBack));
    for (int w = 0; w < kWeeksBack; ++w) {
        const runtime::DayNumber a = monday - 7 * (kWeeksBack - 1 - w);
        const Bar& b = hours.bars[size_t(w)];
        const std::string where = " FROM Work WHERE DATEIN >= ? AND DATEIN <= ?";
        EXPECT_EQ(b.count, bySql("WORK.TPS", "SELECT COUNT(*)" + where, {a, a + 6})) << w;
        EXPECT_EQ(b.hours, bySql("WORK.TPS", "SELECT TOTAL(ET)" + where, {a, a + 6})) << w;
        EXPECT_EQ(b.amount, bySql("WORK.TPS", "SELECT TOTAL(AMT)" + where, {a, a + 6})) << w;
    }
    EXPECT_EQ(hours.bars.back().hours, 175);
    EXPECT_EQ(hours.bars.back().amount, 8750);
    EXPECT_EQ(hours.bars.front().hours, 200);
    expectListsMatch(hours);
}

// More groups than one statement takes: the count goes on after the last group of the
// slice before, and the sum over the slices is whole.
TEST_F(GlanceCountsTest, ManySalesmenAreCountedAcrossSlices) {
    std::vector<Con> cons;
    for (int i = 0; i < 1000; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "S%03d", i % 450);
        cons.push_back({i + 1, i % 7 == 0 ? "Hide" : "Warm", strdup(name), 0, 0});
    }
    addContacts(cons);
    for (auto& c : cons) free(const_cast<char*>(c.user1));
    GlanceCounts counts(*m_files, kToday, false);
    int steps = 0;
    while (counts.step()) ++steps;
    ASSERT_EQ(counts.error(), "");
    EXPECT_GT(steps, 5);  // the salesmen took more than one statement
    const Chart& sales = *counts.chart(ChartId::Salesmen);
    EXPECT_EQ(sales.bars.size(), size_t(450));
    std::int64_t total = 0;
    for (const Bar& b : sales.bars) total += b.count;
    EXPECT_EQ(total, bySql("CONTACTS.TPS",
                           "SELECT COUNT(*) FROM Contacts WHERE USER1 <> '' AND LEADCAT <> 'Hide' "
                           "COLLATE BINARY"));
    EXPECT_EQ(sales.bars[3].count, bySql("CONTACTS.TPS",
                                         "SELECT COUNT(*) FROM Contacts WHERE USER1 = 'S003' AND "
                                         "LEADCAT <> 'Hide' COLLATE BINARY"));

    // A refresh starts again and counts what was written since.
    addContacts({{2001, "Warm", "S003", 0, 0}});
    const std::int64_t before = sales.bars[3].count;
    counts.restart();
    counts.runAll();
    EXPECT_EQ(counts.chart(ChartId::Salesmen)->bars[3].count, before + 1);
}

// Contacts imported per week of their import date: the contacts entered by hand (no date)
// and those imported before the first week are in no bar; each bar is the count by hand
// and opens exactly its contacts.
TEST_F(GlanceCountsTest, ImportedContactsPerWeekAreTheCountByHand) {
    const runtime::DayNumber first = weekStart(kToday) - 7 * (kWeeksBack - 1);
    const runtime::DayNumber days[] = {
        0,          0,                                         // entered by hand
        first - 1,  first - 30,                                // before the first week
        first,      first + 6,  first + 6,         first + 7,  // the first week's Monday and Sunday
        kToday,     kToday,     weekStart(kToday), kToday + 4,  // this week, to its Sunday
        first + 20,
    };
    addRecords(FileId::Contacts, int(std::size(days)), [&](RecordBuffer& b, int i) {
        b.setNumber(con::PID, i + 1);
        b.setDate(con::IMPDATE, days[i]);
    });
    GlanceCounts counts(*m_files, kToday, false);
    counts.runAll();
    ASSERT_EQ(counts.error(), "");
    const Chart& imported = *counts.chart(ChartId::Imported);
    ASSERT_EQ(imported.bars.size(), size_t(kWeeksBack));
    const std::string where = " FROM Contacts WHERE IMPDATE >= ? AND IMPDATE <= ?";
    std::int64_t shown = 0;
    for (int w = 0; w < kWeeksBack; ++w) {
        const Bar& b = imported.bars[size_t(w)];
        const runtime::DayNumber a = first + 7 * w;
        EXPECT_EQ(b.count, bySql("CONTACTS.TPS", "SELECT COUNT(*)" + where, {a, a + 6})) << w;
        shown += b.count;
    }
    EXPECT_EQ(imported.bars[0].count, 3);
    EXPECT_EQ(imported.bars[size_t(kWeeksBack - 1)].count, 4);
    EXPECT_EQ(shown, 9);
    expectListsMatch(imported);
}

// Every count a chart runs on a key reads through that key's index and never sorts in a
// temporary tree: on a big file a scan or a sort would stall the window.
TEST_F(GlanceCountsTest, CountsSeekTheKeysIndex) {
    addContacts({{1, "HOT", "ANN", kToday, kToday}});
    addRecords(FileId::Issue, 1, [](RecordBuffer& b, int) { b.setLong(iss::NUM, 1); });
    addRecords(FileId::Work, 1, [](RecordBuffer& b, int) { b.setDecimal(wrk::NUM, 1); });
    GlanceCounts counts(*m_files, kToday, true);
    for (const auto& p : counts.planned()) {
        auto& set = m_files->of(p.file);
        ASSERT_EQ(set.fm.ensureOpen(), Outcome::Ok);
        storage::Error e;
        auto view = set.fm.file()->view(p.viewSpec, e);
        auto* sv = dynamic_cast<storage::sqlite::SqliteView*>(view.get());
        ASSERT_NE(sv, nullptr);
        const std::vector<std::string> sql = {sv->countSql(p.column, false, p.sumColumn),
                                              sv->countSql(p.column, true, p.sumColumn)};
        const auto plans = test::queryPlans(set.fm.file()->path(), set.fm.def().label, sql);
        if (p.viewSpec.key < 0) {
            // The last-call date has no key: counted in slices of the file's positions,
            // each a seek on the rowid, never a scan of the whole file.
            const std::string sliced = sv->countSql(p.column, false, p.sumColumn, true);
            const auto plan = test::queryPlans(set.fm.file()->path(), set.fm.def().label, {sliced});
            EXPECT_NE(plan.at(0).find("INTEGER PRIMARY KEY (rowid>? AND rowid<?)"),
                      std::string::npos)
                << plan.at(0);
            continue;
        }
        for (size_t i = 0; i < plans.size(); ++i) {
            EXPECT_EQ(plans[i].find("TEMP B-TREE"), std::string::npos) << sql[i] << "\n"
                                                                       << plans[i];
            const std::string& key = set.fm.def().keys[size_t(p.viewSpec.key)].name;
            EXPECT_NE(plans[i].find("INDEX " + key.substr(key.find(':') + 1)), std::string::npos)
                << sql[i] << "\n"
                << plans[i];
        }
    }
}

}  // namespace
}  // namespace vx::glance
