// The station's draft store: what is saved comes back exactly (numbers past 32 bits, a memo
// with line breaks and any script, an empty text), per data folder, after the file is
// opened again; a save replaces, a removal is final.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <limits>

#include "platform/storage/database.h"

namespace vx::storage {
namespace {

Draft sample(const std::string& directory) {
    Draft d;
    d.session = "s1";
    d.directory = directory;
    d.procedure = "UpdCustomer";
    d.file = "Contacts";
    d.request = 2;
    d.record.values = {std::int64_t(41), std::string("Müller & Söhne"), std::string(),
                       std::numeric_limits<std::int64_t>::max(), std::int64_t(-3)};
    d.record.position = 7;
    d.record.version = 12;
    d.entries = {{"?CON:COMPANY", "Müller & Söhne"},
                 {"?CON:REMARKS", "line one\nline two \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac\n"},
                 {"?CON:TP2", ""}};
    d.savedAt = 1767000000123;
    return d;
}

TEST(DraftStore, KeepsWhatWasSavedAcrossAReopen) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("station/drafts.db").toStdString();  // folder made
    Error e;
    Draft a = sample("/office"), other = sample("/elsewhere");
    {
        auto store = openSqliteDraftStore(path, e);
        ASSERT_TRUE(store) << e.describe();
        ASSERT_TRUE(store->save(a).ok());
        ASSERT_TRUE(store->save(other).ok());
        EXPECT_NE(a.id, 0);
        EXPECT_NE(a.id, other.id);
        a.entries[0].second = "Müller GmbH";  // a later save of the same form replaces
        ASSERT_TRUE(store->save(a).ok());
    }
    auto store = openSqliteDraftStore(path, e);
    ASSERT_TRUE(store);
    std::vector<Draft> got;
    ASSERT_TRUE(store->list("/office", got).ok());
    ASSERT_EQ(got.size(), 1u);
    const Draft& d = got[0];
    EXPECT_EQ(d.id, a.id);
    EXPECT_EQ(d.session, a.session);
    EXPECT_EQ(d.procedure, a.procedure);
    EXPECT_EQ(d.file, a.file);
    EXPECT_EQ(d.request, a.request);
    EXPECT_EQ(d.record.values, a.record.values);
    EXPECT_EQ(d.record.position, 7);
    EXPECT_EQ(d.record.version, 12);
    EXPECT_EQ(d.entries, a.entries);
    EXPECT_EQ(d.savedAt, a.savedAt);

    ASSERT_TRUE(store->remove(a.id).ok());
    ASSERT_TRUE(store->remove(a.id).ok());  // gone already: no error
    ASSERT_TRUE(store->list("/office", got).ok());
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(store->list("/elsewhere", got).ok());
    EXPECT_EQ(got.size(), 1u);
}

TEST(DraftStore, AFolderThatCannotBeMadeIsAnError) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath("file");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Error e;
    EXPECT_FALSE(openSqliteDraftStore((blocker + "/sub/drafts.db").toStdString(), e));
    EXPECT_FALSE(e.ok());
}

}  // namespace
}  // namespace vx::storage
