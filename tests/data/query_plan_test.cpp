// The query-plan guard: every order, filter, range and locator the list windows use
// reads through its key's index, never by scanning the table or sorting in a temporary
// tree. A partial index is used only when the query repeats its condition word for word;
// this catches a read that does not, before a user with a big file does.

#include <sqlite3.h>

#include "data_fixture.h"
#include "platform/storage/sqlite_view.h"
#include "support/query_plans.h"

namespace vx::data::testing {
namespace {

struct PlanCase {
    const char* name;
    FileId file;
    int key;
    const char* filter;
    bool range;  // the first key component held to one value
};

class QueryPlan : public DataTest, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(QueryPlan, ReadsSeekTheKeysIndex) {
    const auto& p = GetParam();
    auto& set = m_files->of(p.file);
    set.rm.open();
    ASSERT_EQ(set.fm.ensureOpen(), Outcome::Ok);
    storage::ViewSpec viewSpec;
    viewSpec.key = p.key;
    viewSpec.filter = p.filter;
    if (p.range) viewSpec.rangeEqual = {std::string("ALICE")};
    storage::Error e;
    auto view = set.fm.file()->view(viewSpec, e);
    ASSERT_TRUE(e.ok()) << e.detail;
    auto* sv = dynamic_cast<storage::sqlite::SqliteView*>(view.get());
    ASSERT_NE(sv, nullptr);

    const std::string& keyName = set.fm.def().keys[size_t(p.key)].name;
    const std::string index = "USING INDEX " + keyName.substr(keyName.find(':') + 1);
    const auto statements = sv->statementsForPlanCheck();
    const auto plans = test::queryPlans(set.fm.file()->path(), set.fm.def().label, statements);
    ASSERT_EQ(plans.size(), statements.size());
    for (size_t i = 0; i < plans.size(); ++i) {
        EXPECT_NE(plans[i].find(index), std::string::npos) << statements[i] << "\n" << plans[i];
        EXPECT_EQ(plans[i].find("TEMP B-TREE"), std::string::npos) << statements[i] << "\n"
                                                                   << plans[i];
    }
    set.rm.close();
}

constexpr const char* kNotHidden = "(Con:LeadCat<>'Hide')";

INSTANTIATE_TEST_SUITE_P(
    Windows, QueryPlan,
    ::testing::Values(
        // The Customers browse: its ten tabs with their filters and the salesman range.
        PlanCase{"CustPID", FileId::Contacts, con::KeyPID, kNotHidden, false},
        PlanCase{"CustSID", FileId::Contacts, con::KeySID, "", false},
        PlanCase{"CustContact", FileId::Contacts, con::KeyCONTACT, kNotHidden, false},
        PlanCase{"CustCompany", FileId::Contacts, con::KeyCOMPANY, kNotHidden, false},
        PlanCase{"CustHotLead", FileId::Contacts, con::KeyLeadCat, "(con:LeadCat='HOT')", false},
        PlanCase{"CustRecall", FileId::Contacts, con::KeyRCDate,
                 "((con:rcdate>0)and(Con:LeadCat<>'Hide'))", false},
        PlanCase{"CustLeadCat", FileId::Contacts, con::KeyLeadCat, "", false},
        PlanCase{"CustSalesman", FileId::Contacts, con::KeyUSER1, kNotHidden, true},
        PlanCase{"CustLastRep", FileId::Contacts, con::KeyLastRep, kNotHidden, false},
        PlanCase{"CustState", FileId::Contacts, con::KeySTATE, kNotHidden, false},
        // The contact selection's other orders, the HOT list phone lookup.
        PlanCase{"SelPriSSN", FileId::Contacts, con::KeyPriSSN, "", false},
        PlanCase{"SelStatus", FileId::Contacts, con::KeyStatus, "", false},
        PlanCase{"SelCity", FileId::Contacts, con::KeyCITY, "", false},
        PlanCase{"SelZip", FileId::Contacts, con::KeyZIP, "", false},
        PlanCase{"Phone", FileId::Contacts, con::KeyPh1, "", false},
        // Categories, issues of a contact, the work log, accounting contacts.
        PlanCase{"Cat", FileId::Cat, cat::KeyDesc, "", false},
        PlanCase{"IssuesOfContact", FileId::Issue, iss::KeyConPID, "", true},
        PlanCase{"WorkDateIn", FileId::Work, wrk::KeyDateIn, "", false},
        PlanCase{"TLCustNum", FileId::TLCont, tlc::KeyCustNum, "", false},
        PlanCase{"LeadsUser1Descending", FileId::Leads, lea::KeyUSER1, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A filter that holds the key's text to one value ("Hot Lead": con:LeadCat='HOT') seeks
// to it, and still compares with case. The exact comparison alone cannot use the index
// (keys compare the folded text), so SQLite would walk the key from its first entry: half
// of a big file before the first HOT contact.
TEST_F(DataTest, AnEqualityOnTheKeysTextSeeksAndKeepsCase) {
    auto& c = m_files->contacts();
    c.rm.open();
    for (const char* cat : {"Cold", "hot", "HOT", "Warm", "HOT"}) {
        c.buffer.clear();
        c.buffer.setText(con::LEADCAT, cat);
        ASSERT_EQ(c.fm.reserveNumber(), Outcome::Ok);
        ASSERT_EQ(c.fm.insert(), Outcome::Ok);
    }
    storage::ViewSpec viewSpec;
    viewSpec.key = con::KeyLeadCat;
    viewSpec.filter = "(con:LeadCat='HOT')";
    storage::Error e;
    auto view = c.fm.file()->view(viewSpec, e);
    ASSERT_TRUE(e.ok()) << e.detail;
    std::vector<storage::Record> page;
    ASSERT_TRUE(view->first(10, page).ok());
    ASSERT_EQ(page.size(), 2u);
    for (const auto& r : page) EXPECT_EQ(r.text(con::LEADCAT), "HOT");

    auto* sv = dynamic_cast<storage::sqlite::SqliteView*>(view.get());
    ASSERT_NE(sv, nullptr);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const std::string attach = "ATTACH '" + c.fm.file()->path() + "' AS Contacts";
    ASSERT_EQ(sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    const std::string sql = "EXPLAIN QUERY PLAN " + sv->statementsForPlanCheck().front();
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    std::string plan;
    while (sqlite3_step(st) == SQLITE_ROW)
        plan += reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_NE(plan.find("KeyLeadCat (_fold_LEADCAT=?)"), std::string::npos) << plan;
    c.rm.close();
}

}  // namespace
}  // namespace vx::data::testing
