// korvan.INI's [Storage] section: which driver, and what a station is told when it cannot
// be followed.

#include "platform/storage/storage_choice.h"

#include <QTemporaryDir>
#include <fstream>

#include "storage_fixture.h"

namespace vx::storage::testing {
namespace {

StorageChoice choiceFrom(const QTemporaryDir& dir, const std::string& text) {
    const std::string path = dir.path().toStdString() + "/korvan.INI";
    std::ofstream(path) << text;
    return readStorageChoice(path);
}

TEST(StorageChoiceTest, TheSectionChoosesTheDriverAndNeverTakesAPassword) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No file, no section, or SQLite named: the files in the data directory.
    EXPECT_FALSE(readStorageChoice(dir.path().toStdString() + "/none.INI").server);
    for (const char* text : {"[Options]\nRecall=1\n", "[storage]\ndriver=sqlite\nSchema=x\n"}) {
        auto c = choiceFrom(dir, text);
        EXPECT_FALSE(c.server) << text;
        EXPECT_TRUE(c.refused.empty() && c.warning.empty()) << text;
    }
    auto c = choiceFrom(dir,
                        "[Storage]\nDriver=PostgreSQL\nHost=db.office.lan\nPort=6543\n"
                        "Database=vendrix\nSchema=office1\nUser=clerk\nSSLMode=verify-full\n"
                        "Password=secret\n");
    EXPECT_TRUE(c.server);
    EXPECT_EQ(c.settings.host, "db.office.lan");
    EXPECT_EQ(c.settings.port, "6543");
    EXPECT_EQ(c.settings.database, "vendrix");
    EXPECT_EQ(c.settings.schema, "office1");
    EXPECT_EQ(c.settings.user, "clerk");
    EXPECT_EQ(c.settings.sslmode, "verify-full");
    EXPECT_TRUE(c.settings.password.empty());
    EXPECT_NE(c.warning.find("Password is not used"), std::string::npos);
    EXPECT_TRUE(c.refused.empty());

    EXPECT_NE(choiceFrom(dir, "[Storage]\nDriver=Oracle\n").refused.find("Oracle"),
              std::string::npos);
    EXPECT_NE(choiceFrom(dir, "[Storage]\nDriver=PostgreSQL\n").refused.find("Schema"),
              std::string::npos);
}

// A server that cannot be reached, a section that cannot be followed: every open says so
// (naming the server), as an open of a file that cannot be opened does.
TEST(StorageChoiceTest, AServerThatCannotBeReachedFailsEveryOpenWithItsCause) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto c = choiceFrom(dir, "[Storage]\nDriver=PostgreSQL\nHost=" + dir.path().toStdString() +
                                 "/no-server\nDatabase=vendrix\nSchema=office1\n");
    auto db = openChosenDatabase(dir.path().toStdString(), c);
    DataFile* f = db->file(peopleDef());
    Error e = f->open(OpenMode::ReadWriteShared);
    EXPECT_EQ(e.code, DiskError);
    EXPECT_NE(e.detail.find(dir.path().toStdString() + "/no-server"), std::string::npos)
        << e.detail;
    EXPECT_EQ(f->create().code, DiskError);

    auto refused =
        openChosenDatabase(dir.path().toStdString(), choiceFrom(dir, "[Storage]\nDriver=Oracle\n"));
    e = refused->file(peopleDef())->open(OpenMode::ReadOnlyShared);
    EXPECT_EQ(e.code, NotADataFile);
    EXPECT_NE(e.detail.find("Oracle"), std::string::npos);
}

}  // namespace
}  // namespace vx::storage::testing
