// What each tab of the Customers browse lists, read through the views the browse uses.
#include "contacts/customer_tabs.h"

#include "data/data_fixture.h"

namespace vx::contacts {
namespace {

using namespace data;

struct Contact {
    std::int64_t pid;
    const char* cat;
    std::int64_t rcdate;
    const char* salesman;
    const char* lastrep;
    const char* state;
};

// One fixture for every tab's edge cases.
const Contact kContacts[] = {
    {1, "Warm", 739010, "Al", "ABC", "NY"},
    {2, "Hide", 739005, "Al", "ABD", "CA"},  // hidden: only "SID" and "Lead Cat"
    {3, "", 739001, "al", "X", "TX"},        // no category: all but "Hot Lead", "Lead Cat"
    {4, "HOT", 0, "Bo", "", "NY"},           // on the HOT list, no recall date
    {5, "hot", 739020, "Bo", "ZZ", ""},      // mixed case is not "HOT"
    {6, "Cold", 739003, "Alexander Montgomery-Smythe", "Q", "WA"},  // salesman longer than 20
};

class CustomerTabs : public testing::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        auto& c = m_files->contacts();
        c.rm.open();
        for (const auto& k : kContacts) {
            c.buffer.clear();
            c.buffer.setNumber(con::PID, k.pid);
            c.buffer.setText(con::SID,
                             "S" + std::to_string(7 - k.pid));  // SID order reverses PID order
            c.buffer.setText(con::LEADCAT, k.cat);
            c.buffer.setDate(con::RCDATE, k.rcdate);
            c.buffer.setText(con::USER1, k.salesman);
            c.buffer.setText(con::LASTREP, k.lastrep);
            c.buffer.setText(con::STATE, k.state);
            c.buffer.setText(con::CONTACT, std::string("Contact ") + char('A' + k.pid));
            c.buffer.setText(con::COMPANY, std::string("Company ") + char('Z' - k.pid));
            ASSERT_EQ(c.fm.insert(), Outcome::Ok);
        }
    }
    void TearDown() override { m_files->contacts().rm.close(); }

    std::vector<std::int64_t> listed(const char* caption, const std::string& salesman = "Al") {
        for (const auto& tab : customerTabs()) {
            if (std::string(tab.caption) != caption) continue;
            storage::Error e;
            const std::string sales = curSales(salesman);
            auto view = m_files->contacts().fm.file()->view(
                patterns::listViewSpec(customerOrder(tab, [&] { return sales; })), e);
            EXPECT_TRUE(e.ok()) << e.detail;
            std::vector<storage::Record> page;
            EXPECT_TRUE(view->first(100, page).ok());
            std::vector<std::int64_t> pids;
            for (auto& r : page) pids.push_back(r.integer(con::PID));
            return pids;
        }
        ADD_FAILURE() << "no tab " << caption;
        return {};
    }
};

TEST_F(CustomerTabs, EachTabListsWhatItsKeyFilterAndRangeLetThrough) {
    using V = std::vector<std::int64_t>;
    EXPECT_EQ(listed("PID"), (V{1, 3, 4, 5, 6}));
    EXPECT_EQ(listed("SID"), (V{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(listed("Contact"), (V{1, 3, 4, 5, 6}));
    EXPECT_EQ(listed("Company"), (V{6, 5, 4, 3, 1}));
    EXPECT_EQ(listed("Hot Lead"), (V{4}));
    EXPECT_EQ(listed("Recall Date"), (V{3, 6, 1, 5}));
    EXPECT_EQ(listed("Lead Cat"), (V{6, 2, 4, 5, 1}));  // "HOT" and "hot" tie, in insertion order
    EXPECT_EQ(listed("LastRep"), (V{1, 6, 3, 5}));
    EXPECT_EQ(listed("State"), (V{5, 1, 4, 3, 6}));
}

TEST_F(CustomerTabs, SalesmanShowsOneSalesmansContactsByRecallDate) {
    using V = std::vector<std::int64_t>;
    EXPECT_EQ(listed("Salesman", "Al"),
              (V{3, 1}));  // "al" and "Al" are one salesman; hidden 2 left out
    EXPECT_EQ(listed("Salesman", "Bo"), (V{4, 5}));
    // Cut to 20 characters, a longer salesman never matches: nobody is listed.
    EXPECT_TRUE(listed("Salesman", "Alexander Montgomery-Smythe").empty());
    EXPECT_EQ(curSales("Alexander Montgomery-Smythe"), "Alexander Montgomery");
}

}  // namespace
}  // namespace vx::contacts
