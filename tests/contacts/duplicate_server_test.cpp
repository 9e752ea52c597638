// The duplicate finder on the server: one office in files and on the server, the same
// pairs, groups and reasons from both.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "data/data_files.h"
#include "data/duplicate_finder.h"
#include "data/field_ids.h"
#include "platform/storage/database.h"
#include "platform/storage/pg_database.h"
#include "support/pg_test_server.h"

namespace vx::data {
namespace {

struct Con {
    std::int64_t pid;
    const char *contact, *company, *city, *email, *tp1, *tp2;
};

class ServerDuplicates : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::testServer().available) GTEST_SKIP() << test::testServer().why;
        ASSERT_TRUE(m_dir.isValid());
        m_schema = std::make_unique<test::TestSchema>("duplicates");
        ASSERT_TRUE(m_schema->error().ok()) << m_schema->error().detail;
        storage::Error e;
        auto server = storage::openPostgresDatabase(m_schema->settings(), e);
        ASSERT_TRUE(server) << e.detail;
        m_server = std::make_unique<DataFiles>(std::move(server), m_errors);
        const std::string folder = m_dir.path().toStdString() + "/data";
        std::filesystem::create_directory(folder);
        m_files = std::make_unique<DataFiles>(storage::openSqliteDatabase(folder), m_errors);
    }
    void TearDown() override {
        m_server.reset();
        m_schema.reset();
    }

    // Every row of the finder's results over the contacts of `files`.
    std::vector<std::string> rows(DataFiles& files) {
        auto& set = files.contacts();
        set.rm.open();
        EXPECT_EQ(set.fm.ensureOpen(), Outcome::Ok);
        DuplicateFinder finder(*set.fm.file(), m_dir.path().toStdString());
        EXPECT_TRUE(finder.run()) << finder.error().describe();
        auto results = finder.takeResults();
        std::vector<std::string> out;
        if (!results) return out;
        storage::Error e;
        auto view = results->view(e);
        std::vector<storage::Record> page;
        EXPECT_TRUE(view && view->first(1000, page).ok());
        for (const auto& r : page)
            out.push_back(std::to_string(r.integer(dup::GRP)) + " " +
                          std::to_string(r.integer(dup::PIDA)) + " " + r.text(dup::CONTACTA) +
                          " / " + std::to_string(r.integer(dup::PIDB)) + " " +
                          r.text(dup::CONTACTB) + ": " + r.text(dup::WHY));
        return out;
    }

    QTemporaryDir m_dir;
    runtime::ScriptedSink m_sink;
    runtime::ErrorManager m_errors{&m_sink};
    std::unique_ptr<test::TestSchema> m_schema;
    std::unique_ptr<DataFiles> m_files, m_server;
};

TEST_F(ServerDuplicates, TheSamePairsAsTheFiles) {
    const std::vector<Con> cons = {
        {1, "Hans Müller", "Müller GmbH", "Waco", "", "(254) 555-0101", ""},
        {2, "HANS MULLER", "muller gmbh", "", "hans@example.com", "", ""},
        {3, "Zoë O'Hara", "", "Tyler", "HANS@EXAMPLE.COM", "", "903 555 0103"},
        {4, "Zoe OHara", "", "tyler", "", "", ""},
        {5, "Ann Archer", "", "Dallas", "", "", "254.555.0101"},
        {6, "Bob Brown", "", "Dallas", "", "", ""},
    };
    for (DataFiles* files : {m_files.get(), m_server.get()}) {
        auto& set = files->contacts();
        set.rm.open();
        ASSERT_EQ(set.fm.ensureOpen(), Outcome::Ok);
        for (const Con& c : cons) {
            set.buffer.clear();
            set.buffer.setNumber(con::PID, c.pid);
            set.buffer.setText(con::CONTACT, c.contact);
            set.buffer.setText(con::COMPANY, c.company);
            set.buffer.setText(con::CITY, c.city);
            set.buffer.setText(con::EMAIL, c.email);
            set.buffer.setText(con::TP1, c.tp1);
            set.buffer.setText(con::TP2, c.tp2);
            ASSERT_TRUE(set.fm.file()->add(set.buffer.record()).ok());
        }
    }
    const auto files = rows(*m_files);
    EXPECT_EQ(files, (std::vector<std::string>{
                         "1 0  / 0 : 5 contacts",
                         "1 1 Hans Müller / 2 HANS MULLER: company and name",
                         "1 1 Hans Müller / 5 Ann Archer: phone",
                         "1 2 HANS MULLER / 3 Zoë O'Hara: e-mail",
                         "1 3 Zoë O'Hara / 4 Zoe OHara: name, same city",
                     }));
    EXPECT_EQ(rows(*m_server), files);
}

}  // namespace
}  // namespace vx::data
