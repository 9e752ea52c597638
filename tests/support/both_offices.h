#pragma once
// One office twice, in files and on the run's test server, for the tests that compare what
// the two drivers answer for the same records. Skipped, saying why, where the server
// packages are missing.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>

#include "data/data_files.h"
#include "platform/runtime/error_manager.h"
#include "platform/storage/database.h"
#include "platform/storage/pg_database.h"
#include "support/pg_test_server.h"

namespace vx::test {

class BothOffices : public ::testing::Test {
protected:
    // `schema` names the test's own schema on the server.
    explicit BothOffices(std::string schema) : m_schemaName(std::move(schema)) {}

    void SetUp() override {
        if (!testServer().available) GTEST_SKIP() << testServer().why;
        ASSERT_TRUE(m_dir.isValid());
        m_schema = std::make_unique<TestSchema>(m_schemaName);
        ASSERT_TRUE(m_schema->error().ok()) << m_schema->error().detail;
        storage::Error e;
        auto server = storage::openPostgresDatabase(m_schema->settings(), e);
        ASSERT_TRUE(server) << e.detail;
        m_server = std::make_unique<data::DataFiles>(std::move(server), m_errors);
        // The files in a folder of their own: the test's folder may take other files.
        const std::string folder = m_dir.path().toStdString() + "/data";
        std::filesystem::create_directory(folder);
        m_files = std::make_unique<data::DataFiles>(storage::openSqliteDatabase(folder), m_errors);
    }
    void TearDown() override {
        m_server.reset();
        m_schema.reset();
    }

    // The same records into both offices, `fill` making the i-th of `n`, in one
    // transaction each.
    template <typename Fill>
    void addRecords(data::FileId id, int n, Fill fill) {
        for (data::DataFiles* files : {m_files.get(), m_server.get()}) {
            auto& set = files->of(id);
            set.rm.open();
            ASSERT_EQ(set.fm.ensureOpen(), data::Outcome::Ok);
            storage::Transaction tx(files->database(), {set.fm.file()});
            ASSERT_TRUE(tx.active());
            for (int i = 0; i < n; ++i) {
                set.buffer.clear();
                fill(set.buffer, i);
                ASSERT_TRUE(set.fm.file()->add(set.buffer.record()).ok());
            }
            ASSERT_TRUE(tx.commit().ok());
            set.rm.close();
        }
    }

    QTemporaryDir m_dir;
    runtime::ScriptedSink m_sink;
    runtime::ErrorManager m_errors{&m_sink};
    std::unique_ptr<TestSchema> m_schema;
    std::unique_ptr<data::DataFiles> m_files, m_server;

private:
    std::string m_schemaName;
};

}  // namespace vx::test
