// A contacts file of layout version 2, as offices have it (no import date, no key on it):
// read as it is when only read, the import date empty; upgraded when opened for writing,
// the column and its key added and every record kept.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "data/field_ids.h"
#include "platform/storage/database.h"

namespace vx::data::testing {
namespace {

class LayoutUpgrade : public DataTest {
protected:
    std::string contactsPath() { return m_files->contacts().fm.file()->path(); }
    // Runs `sql` on the contacts file through the sqlite3 API, as another tool would.
    void onFile(const std::string& path, const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }
    std::int64_t number(const std::string& path, const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        std::int64_t n = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    }
    std::vector<storage::Record> read(storage::DataFile& file) {
        storage::Error e;
        auto view = file.view(storage::ViewSpec{con::KeyPID}, e);
        std::vector<storage::Record> out;
        EXPECT_TRUE(e.ok()) << e.describe();
        if (view) {
            EXPECT_TRUE(view->first(100, out).ok());
        }
        return out;
    }
};

TEST_F(LayoutUpgrade, AVersion2ContactsFileIsReadAsItIsAndUpgradedWhenWritten) {
    auto& c = m_files->contacts();
    c.fm.open();
    addContact(1, "Acme");
    addContact(2, "Bolt");
    const std::string path = contactsPath();
    c.fm.close();
    // The file as version 2 made it: one commit, its search index kept in step.
    onFile(path,
           "BEGIN; DROP INDEX \"KeyImpDate\"; ALTER TABLE \"Contacts\" DROP COLUMN \"IMPDATE\"; "
           "PRAGMA user_version = 2; UPDATE \"_search_state\" SET commits = commits + 1; COMMIT;");
    ASSERT_EQ(number(path,
                     "SELECT COUNT(*) FROM pragma_table_info('Contacts') "
                     "WHERE name = 'IMPDATE'"),
              0);

    auto database = storage::openSqliteDatabase(dir());
    storage::DataFile* file = database->file(contactsDef().table);
    // Only read (the reminder, vendrix-migrate): opened as it is, the date empty.
    storage::Error e = file->open(storage::OpenMode::ReadOnlyShared);
    ASSERT_TRUE(e.ok()) << e.describe();
    auto records = read(*file);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].text(con::COMPANY), "Bolt");
    EXPECT_EQ(records[1].integer(con::IMPDATE), 0);
    file->close();
    EXPECT_EQ(number(path, "PRAGMA user_version"), 2);

    // Written: the column and its key are added, nothing to rebuild, every record kept.
    e = file->open(storage::OpenMode::ReadWriteShared);
    ASSERT_TRUE(e.ok()) << e.describe();
    EXPECT_EQ(number(path, "PRAGMA user_version"), 3);
    EXPECT_EQ(number(path, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'KeyImpDate'"), 1);
    records = read(*file);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text(con::COMPANY), "Acme");
    EXPECT_EQ(records[0].integer(con::IMPDATE), 0);
    storage::Record imported = records[1];
    imported.values[con::IMPDATE] = std::int64_t(739000);
    ASSERT_TRUE(file->put(imported).ok());
    storage::Error ve;
    auto byDate = file->view(storage::ViewSpec{con::KeyImpDate}, ve);
    ASSERT_TRUE(ve.ok()) << ve.describe();
    std::vector<storage::Record> dated;
    ASSERT_TRUE(byDate->first(10, dated).ok());
    ASSERT_EQ(dated.size(), 1u);  // the key leaves out the contacts without a date
    EXPECT_EQ(dated[0].integer(con::PID), 2);
    file->close();
    // Opened again, it is the file this program makes.
    EXPECT_TRUE(file->open(storage::OpenMode::ReadWriteShared).ok());
}

}  // namespace
}  // namespace vx::data::testing
