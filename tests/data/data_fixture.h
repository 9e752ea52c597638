#pragma once
// A data directory of its own, the seven files' managers over it, and a message sink that
// records what a user would have been shown and answers as the test scripts it.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "platform/runtime/error_manager.h"

namespace vx::data::testing {

class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_errors.setFatalHandler([this] { ++m_fatals; });
        m_files = makeFiles();
    }
    virtual std::unique_ptr<DataFiles> makeFiles() {
        return std::make_unique<DataFiles>(storage::openSqliteDatabase(dir()), m_errors);
    }
    std::string dir() const { return m_dir.path().toStdString(); }
    std::string path(const char* name) const { return dir() + "/" + name; }

    std::vector<std::string> titles() const {
        std::vector<std::string> t;
        for (const auto& m : m_sink.messages()) t.push_back(m.title);
        return t;
    }
    const runtime::Message& lastMessage() const { return m_sink.messages().back(); }

    // Adds a contact with the given number and company through its file manager.
    void addContact(std::int64_t pid, const std::string& company = "") {
        auto& c = m_files->contacts();
        c.buffer.clear();
        c.buffer.setNumber(con::PID, pid);
        c.buffer.setText(con::COMPANY, company);
        ASSERT_EQ(c.fm.insert(), Outcome::Ok);
    }

    QTemporaryDir m_dir;
    runtime::ScriptedSink m_sink;
    runtime::ErrorManager m_errors{&m_sink};
    int m_fatals = 0;
    std::unique_ptr<DataFiles> m_files;
};

}  // namespace vx::data::testing
