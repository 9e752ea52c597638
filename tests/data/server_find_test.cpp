// The Find window's search on the server: one office in files and on the server, the same
// typed texts, the same contacts found, with the same field and tier each, tiers in order.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "data/contact_search.h"
#include "data/data_files.h"
#include "data/field_ids.h"
#include "support/both_offices.h"

namespace vx::data {
namespace {

struct Con {
    std::int64_t pid;
    const char* contact;
    const char* company;
    const char* phone;
    const char* memo;
};

class ServerFind : public test::BothOffices {
protected:
    ServerFind() : BothOffices("find") {}

    // Tier, then pid and the field that matched, per hit.
    std::vector<std::pair<int, std::string>> find(DataFiles& files, const std::string& typed) {
        for (FileId id : {FileId::Contacts, FileId::Issue, FileId::Work}) {
            files.of(id).rm.open();
            EXPECT_EQ(files.of(id).fm.ensureOpen(), Outcome::Ok);
        }
        std::vector<ContactHit> hits;
        storage::Error e = ContactSearch(files).find(typed, true, 50, hits);
        EXPECT_TRUE(e.ok()) << typed << ": " << e.describe();
        std::vector<std::pair<int, std::string>> out;
        for (const auto& h : hits)
            out.emplace_back(h.tier, std::to_string(h.contact.integer(con::PID)) + " " + h.field);
        return out;
    }
};

TEST_F(ServerFind, TheSameContactsFieldsAndTiersAsTheFiles) {
    const std::vector<Con> cons = {
        {1, "Ann Whitfield", "Whitfield Roofing", "(312) 555-0187", ""},
        {2, "Hans Müller", "Müller & Söhne", "312.555.9999", "roof repairs in spring"},
        {3, "Zoë O'Hara", "Roof", "+1 415 555 0187", "called twice"},
        {4, "Roofers Guild", "", "555-0100", "ann said no"},
        {5, "Élan Smith", "ÉLAN Ltd", "", "Whitfield's partner"},
    };
    addRecords(FileId::Contacts, int(cons.size()), [&](RecordBuffer& b, int i) {
        const Con& c = cons[size_t(i)];
        b.setNumber(con::PID, c.pid);
        b.setText(con::CONTACT, c.contact);
        b.setText(con::COMPANY, c.company);
        b.setText(con::TP1, c.phone);
        b.setMemo(con::MEMO, c.memo);
    });
    addRecords(FileId::Issue, 1, [&](RecordBuffer& b, int) {
        b.setLong(iss::NUM, 1);
        b.setText(iss::CONPID, "4");
        b.setMemo(iss::DESC, "quote for the skylight");
    });
    for (const char* typed :
         {"roof", "Roof", "whitfield", "ann", "muller", "MÜLLER & SÖHNE", "elan", "o'hara", "zoe",
          "555-0187", "0187", "(312) 555-0187", "skylight", "ann roof", "nothing here", "555"}) {
        const auto server = find(*m_server, typed), files = find(*m_files, typed);
        ASSERT_EQ(server.size(), files.size()) << typed;
        // The tiers in the same order, and within each tier the same contacts.
        std::map<int, std::set<std::string>> a, b;
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(server[i].first, files[i].first) << typed << " #" << i;
            a[server[i].first].insert(server[i].second);
            b[files[i].first].insert(files[i].second);
        }
        EXPECT_EQ(a, b) << typed;
    }
    EXPECT_EQ(find(*m_server, "skylight"),
              (std::vector<std::pair<int, std::string>>{{2, "4 Issue"}}));
}

}  // namespace
}  // namespace vx::data
