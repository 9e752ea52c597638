#pragma once
// A small layout of our own for the driver's tests: the driver knows nothing of contacts.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "platform/storage/database.h"
#include "platform/storage/pg_database.h"
#include "support/pg_test_server.h"

namespace vx::storage::testing {

inline TableDef peopleDef() {
    TableDef t;
    t.label = "People";
    t.fileName = "PEOPLE";
    t.columns = {
        {"PID", ColumnType::Integer, 0, false},     // 0
        {"NAME", ColumnType::Text, 10, false},      // 1
        {"CITY", ColumnType::Text, 8, false},       // 2
        {"RCDATE", ColumnType::Integer, 0, false},  // 3
        {"CAT", ColumnType::Text, 6, false},        // 4
        {"MEMO", ColumnType::Text, 100, true},      // 5
    };
    // Each part is a column index and a descending flag; the two flags after the parts are unique
    // and excludes-empty.
    t.keys = {
        {"ppl:KeyPID", {{0, false}}, true, true},
        {"ppl:KeyName", {{1, false}}, false, false},
        {"ppl:KeyCityDate", {{2, false}, {3, false}}, false, true},
        {"ppl:KeyNameDesc", {{1, true}, {0, false}}, false, false},
        {"ppl:KeyCat", {{4, false}}, true, true},
    };
    return t;
}

inline Record person(std::int64_t pid, std::string name, std::string city = "",
                     std::int64_t rcdate = 0, std::string cat = "", std::string memo = "") {
    Record r;
    r.values = {pid, std::move(name), std::move(city), rcdate, std::move(cat), std::move(memo)};
    return r;
}

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_db = openSqliteDatabase(m_dir.path().toStdString());
        m_file = m_db->file(m_def);
    }
    void createAndOpen() {
        ASSERT_TRUE(m_file->create().ok());
        ASSERT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
    }
    // A second station: its own connection to the same directory.
    std::unique_ptr<Database> station() { return openSqliteDatabase(m_dir.path().toStdString()); }

    // Members are destroyed in reverse order: the connection goes before the directory it works in
    // and before m_def.
    QTemporaryDir m_dir;
    TableDef m_def = peopleDef();
    std::unique_ptr<Database> m_db;
    DataFile* m_file = nullptr;
};

enum class Driver { Sqlite, Postgres };

inline std::string driverName(const ::testing::TestParamInfo<Driver>& info) {
    return info.param == Driver::Sqlite ? "Sqlite" : "Postgres";
}

// The same behaviour through either driver: SQLite files in a temporary directory, or a
// schema of the test's own on the test run's PostgreSQL server (skipped, saying why,
// where there is no server).
class DriverTest : public ::testing::Test {
protected:
    explicit DriverTest(Driver driver) : m_driver(driver) {}
    void SetUp() override {
        if (m_driver == Driver::Postgres) {
            if (!vx::test::testServer().available) GTEST_SKIP() << vx::test::testServer().why;
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            m_schema = std::make_unique<vx::test::TestSchema>(info ? info->name() : "t");
            ASSERT_TRUE(m_schema->error().ok()) << m_schema->error().detail;
        } else {
            ASSERT_TRUE(m_dir.isValid());
        }
        m_db = station();
        ASSERT_NE(m_db, nullptr);
        m_file = m_db->file(m_def);
    }
    void TearDown() override {
        m_db.reset();
        m_schema.reset();
    }
    void createAndOpen() {
        ASSERT_TRUE(m_file->create().ok());
        ASSERT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
    }
    // A station: its own connection to the same files.
    std::unique_ptr<Database> station() {
        if (m_driver == Driver::Sqlite) return openSqliteDatabase(m_dir.path().toStdString());
        Error e;
        auto db = openPostgresDatabase(m_schema->settings(), e);
        EXPECT_TRUE(e.ok()) << e.detail;
        return db;
    }

    Driver m_driver;
    QTemporaryDir m_dir;
    std::unique_ptr<vx::test::TestSchema> m_schema;
    TableDef m_def = peopleDef();
    std::unique_ptr<Database> m_db;
    DataFile* m_file = nullptr;
};

class BothDrivers : public DriverTest, public ::testing::WithParamInterface<Driver> {
protected:
    BothDrivers() : DriverTest(GetParam()) {}
};

// Another station's commit is told at the next look; the server's notification may take
// a moment to arrive.
inline bool told(DataFile* f) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!f->changedElsewhere())
        if (std::chrono::steady_clock::now() > until) return false;
    return true;
}

}  // namespace vx::storage::testing
