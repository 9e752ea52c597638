// Keys compare texts without regard to case for every letter, and sort accented names
// among the others, in files any SQLite tool still reads and writes: the driver keeps
// each key text folded in a hidden column, and brings the folds up to date when a file
// another tool wrote is opened for writing.

#include <sqlite3.h>

#include "storage_fixture.h"

namespace vx::storage::testing {
namespace {

constexpr int kName = 1, kCat = 4;                          // columns
constexpr int kKeyName = 1, kKeyNameDesc = 3, kKeyCat = 4;  // keys

class FoldedKeys : public StorageTest {
protected:
    void sql(const std::string& text) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_file->path().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db) << "\n"
            << text;
        sqlite3_close(db);
    }
    void add(const std::string& name, const std::string& cat = "") {
        Record r = person(0, name, "", 0, cat);
        ASSERT_TRUE(m_file->add(r).ok()) << name;
    }
    // The names of a view, read page by page both ways; the two must agree.
    std::vector<std::string> names(int key, const std::vector<Value>& range = {}) {
        ViewSpec viewSpec;
        viewSpec.key = key;
        viewSpec.rangeEqual = range;
        Error e;
        auto v = m_file->view(viewSpec, e);
        EXPECT_TRUE(v) << e.describe();
        if (!v) return {};
        std::vector<std::string> forward, backward;
        std::vector<Record> page;
        e = v->first(2, page);
        for (int i = 0; e.ok() && !page.empty() && i < 50; ++i) {
            for (const auto& r : page) forward.push_back(r.text(key == kKeyCat ? kCat : kName));
            e = v->after(page.back(), 2, page);
        }
        e = v->last(2, page);
        for (int i = 0; e.ok() && !page.empty() && i < 50; ++i) {
            for (auto it = page.rbegin(); it != page.rend(); ++it)
                backward.insert(backward.begin(), it->text(key == kKeyCat ? kCat : kName));
            e = v->before(page.front(), 2, page);
        }
        EXPECT_EQ(forward, backward);
        return forward;
    }
};

TEST_F(FoldedKeys, AUniqueKeyTakesOneSpellingOfANameWhateverItsCase) {
    createAndOpen();
    add("", "Élan");
    struct Case {
        const char* cat;
        bool duplicate;
    };
    for (const Case& c :
         {Case{"élan", true}, Case{"ÉLAN", true}, Case{"Elan", false}, Case{"elán", false}}) {
        SCOPED_TRACE(c.cat);
        Record r = person(0, "", "", 0, c.cat);
        bool duplicate = false;
        ASSERT_TRUE(m_file->wouldDuplicate(kKeyCat, r, duplicate).ok());
        EXPECT_EQ(duplicate, c.duplicate);
        EXPECT_EQ(m_file->add(r).code, c.duplicate ? CreatesDuplicateKey : NoError);
    }
}

TEST_F(FoldedKeys, NamesSortAmongTheOthersAndLookupsFoldWhatIsTyped) {
    createAndOpen();
    for (const char* n : {"Zoë", "émile", "Ellen", "Eve", "Élan", "elan", "Emil", "ab", "Åb"})
        add(n);
    const std::vector<std::string> order = {"ab",   "Åb",    "elan", "Élan", "Ellen",
                                            "Emil", "émile", "Eve",  "Zoë"};
    EXPECT_EQ(names(kKeyName), order);
    // Descending on the name, then by PID (all 0 here).
    EXPECT_EQ(names(kKeyNameDesc), std::vector<std::string>(order.rbegin(), order.rend()));

    Record got;
    ASSERT_TRUE(m_file->get(kKeyName, person(0, "ÉLAN"), got).ok());
    EXPECT_EQ(got.text(kName), "Élan");
    ASSERT_TRUE(m_file->get(kKeyName, person(0, "ZOË"), got).ok());
    EXPECT_EQ(got.text(kName), "Zoë");
    EXPECT_EQ(m_file->get(kKeyName, person(0, "Zoe"), got).code, RecordNotAvailable);

    // A locator typed in any case lands on the first name at or after it.
    ViewSpec viewSpec;
    viewSpec.key = kKeyName;
    Error e;
    auto v = m_file->view(viewSpec, e);
    ASSERT_TRUE(v);
    std::vector<Record> page;
    for (auto [typed, first] : {std::pair{"EMI", "Emil"}, std::pair{"éM", "Emil"},
                                std::pair{"el", "elan"}, std::pair{"Ø", ""}}) {
        ASSERT_TRUE(v->seek(person(0, typed), 1, 1, page).ok());
        EXPECT_EQ(page.empty() ? "" : page[0].text(kName), first) << typed;
    }
    EXPECT_EQ(names(kKeyName, {std::string("ÉLAN")}), (std::vector<std::string>{"Élan"}));
    EXPECT_EQ(names(kKeyName, {std::string("ELAN")}), (std::vector<std::string>{"elan"}));
}

// What the shell does to a file: rows added and texts changed without their folds.
TEST_F(FoldedKeys, RowsAnotherToolAddedAreFoldedWhenTheFileIsOpenedForWriting) {
    createAndOpen();
    for (const char* n : {"ann", "Bob", "cy"}) add(n, std::string("c") + n);
    m_file->close();
    sql("INSERT INTO People (PID, NAME, CITY, RCDATE, CAT, MEMO) VALUES "
        "(0, 'Émile', '', 0, 'CANN', ''), (0, 'Dee', '', 0, 'x', '');"
        "UPDATE People SET NAME = 'Zed' WHERE NAME = 'ann';");

    // Read only: the stale folds give an order of their own, but every record once.
    Error e = m_file->open(OpenMode::ReadOnlyShared);
    ASSERT_TRUE(e.ok()) << e.describe();
    auto seen = names(kKeyName);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Bob", "Dee", "Zed", "cy", "Émile"}));
    m_file->close();

    // Opened for writing, the rows it added are folded; the text it changed keeps the
    // fold of what it was, until the keys are rebuilt.
    e = m_file->open(OpenMode::ReadWriteShared);
    ASSERT_TRUE(e.ok()) << e.describe();
    EXPECT_EQ(names(kKeyName), (std::vector<std::string>{"Zed", "Bob", "cy", "Dee", "Émile"}));
    ASSERT_TRUE(m_file->rebuildKeys().ok());
    EXPECT_EQ(names(kKeyName), (std::vector<std::string>{"Bob", "cy", "Dee", "Émile", "Zed"}));
    // 'CANN' equals 'cann' in the unique key: it is kept, out of the key's folds,
    // first in its order, and the file still takes writes.
    EXPECT_EQ(names(kKeyCat), (std::vector<std::string>{"CANN", "cann", "cBob", "ccy", "x"}));
    add("Fay", "cfay");
    EXPECT_EQ(m_file->recordCount(), 6);
}

// A file of the layout before the folds: its keys compare ASCII case only, so it may
// hold two categories that are one now.
TEST_F(FoldedKeys, AFileOfTheFormerLayoutIsUpgradedWhenOpenedForWriting) {
    sql("CREATE TABLE \"People\" (\"PID\" INTEGER NOT NULL DEFAULT 0, \"NAME\" TEXT COLLATE "
        "NOCASE NOT NULL DEFAULT '', \"CITY\" TEXT COLLATE NOCASE NOT NULL DEFAULT '', "
        "\"RCDATE\" INTEGER NOT NULL DEFAULT 0, \"CAT\" TEXT COLLATE NOCASE NOT NULL DEFAULT "
        "'', \"MEMO\" TEXT NOT NULL DEFAULT '', _version INTEGER NOT NULL DEFAULT 0);"
        "CREATE UNIQUE INDEX \"KeyPID\" ON \"People\" (\"PID\") WHERE (\"PID\" <> 0);"
        "CREATE INDEX \"KeyName\" ON \"People\" (\"NAME\");"
        "CREATE INDEX \"KeyCityDate\" ON \"People\" (\"CITY\", \"RCDATE\") WHERE (\"CITY\" <> "
        "'' OR \"RCDATE\" <> 0);"
        "CREATE INDEX \"KeyNameDesc\" ON \"People\" (\"NAME\" DESC, \"PID\");"
        "CREATE UNIQUE INDEX \"KeyCat\" ON \"People\" (\"CAT\") WHERE (\"CAT\" <> '');"
        "INSERT INTO People (PID, NAME, CAT, _version) VALUES (1, 'Zoë', 'Élan', 5), "
        "(2, 'émile', 'élan', 5), (3, 'Eve', 'Hot', 5);"
        "PRAGMA user_version = 1;");
    // Read only, it is read as it is, on its own keys.
    Error e = m_file->open(OpenMode::ReadOnlyShared);
    ASSERT_TRUE(e.ok()) << e.describe();
    EXPECT_EQ(names(kKeyName), (std::vector<std::string>{"Eve", "Zoë", "émile"}));
    m_file->close();

    e = m_file->open(OpenMode::ReadWriteShared);
    ASSERT_TRUE(e.ok()) << e.describe();
    EXPECT_EQ(names(kKeyName), (std::vector<std::string>{"émile", "Eve", "Zoë"}));
    EXPECT_EQ(names(kKeyCat), (std::vector<std::string>{"élan", "Élan", "Hot"}));
    m_file->close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_file->path().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 3);
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Opened again, it is the file the driver makes: nothing to rebuild.
    EXPECT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
}

}  // namespace
}  // namespace vx::storage::testing
