// The duplicate finder on the server: one office in files and on the server, the same
// pairs, groups and reasons from both.

#include <gtest/gtest.h>

#include "data/data_files.h"
#include "data/duplicate_finder.h"
#include "data/field_ids.h"
#include "support/both_offices.h"

namespace vx::data {
namespace {

// The same six contacts are searched in both offices, and the findings are compared as text.
// rows() opens the contacts of the office it is given, runs a finder over them and turns the first
// page of results into one string a row. The rows from the files are checked against a written-out
// list first, then serve as the expected value for the server.
struct Con {
    std::int64_t pid;
    const char *contact, *company, *city, *email, *tp1, *tp2;
};

class ServerDuplicates : public test::BothOffices {
protected:
    ServerDuplicates() : BothOffices("duplicates") {}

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
        // One page is read and no further one: the test expects five rows, far below 1000. A
        // sample giving more rows than that would need the view followed with after().
        EXPECT_TRUE(view && view->first(1000, page).ok());
        for (const auto& r : page)
            out.push_back(std::to_string(r.integer(dup::GRP)) + " " +
                          std::to_string(r.integer(dup::PIDA)) + " " + r.text(dup::CONTACTA) +
                          " / " + std::to_string(r.integer(dup::PIDB)) + " " +
                          r.text(dup::CONTACTB) + ": " + r.text(dup::WHY));
        return out;
    }
};

TEST_F(ServerDuplicates, TheSamePairsAsTheFiles) {
    // Contacts 1 to 5 form a chain. 1 and 2 agree once case and accents are folded, 1 and 5 share
    // the digits 2545550101 though one has them in tp1 and the other in tp2, 2 and 3 share an
    // e-mail, 3 and 4 a city. Contact 6 shares only Dallas with 5, so it must not appear.
    const std::vector<Con> cons = {
        {1, "Hans Müller", "Müller GmbH", "Waco", "", "(254) 555-0101", ""},
        {2, "HANS MULLER", "muller gmbh", "", "hans@example.com", "", ""},
        {3, "Zoë O'Hara", "", "Tyler", "HANS@EXAMPLE.COM", "", "903 555 0103"},
        {4, "Zoe OHara", "", "tyler", "", "", ""},
        {5, "Ann Archer", "", "Dallas", "", "", "254.555.0101"},
        {6, "Bob Brown", "", "Dallas", "", "", ""},
    };
    addRecords(FileId::Contacts, int(cons.size()), [&](RecordBuffer& b, int i) {
        const Con& c = cons[size_t(i)];
        b.setNumber(con::PID, c.pid);
        b.setText(con::CONTACT, c.contact);
        b.setText(con::COMPANY, c.company);
        b.setText(con::CITY, c.city);
        b.setText(con::EMAIL, c.email);
        b.setText(con::TP1, c.tp1);
        b.setText(con::TP2, c.tp2);
    });
    const auto files = rows(*m_files);
    // The heading row has 0 for both contacts and no names, hence the two blanks after its first
    // 0.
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
