/*
 * Takes a test from CSV text to stored contacts and back. A file from writeCsv or fixture is
 * opened by openCsv once its format is detected, and optionsFor guesses the mapping an import
 * needs from its header. The record helpers then read the outcome through m_files, which is used
 * right after DataTest::SetUp and whose Contacts file must be open by then.
 */
#pragma once
// What the contact import's tests share: the fixtures' folder and a data directory of
// its own with Contacts and Leads open, as the import window holds them.

#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "exchange/contact_import.h"
#include "platform/storage/sqlite_database.h"
#include "platform/storage/sqlite_file.h"

namespace vx::exchange::testing {

namespace con = vx::data::con;

inline std::string fixture(const std::string& name) {
    return std::string(VX_EXCHANGE_FIXTURES) + "/" + name;
}

inline CsvTable openCsv(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return CsvTable(path, detectCsvFormat(in));
}

class ImportTest : public data::testing::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // The caller's users of the files, as the window's would be.
        m_files->contacts().fm.open();
        m_files->leads().fm.open();
    }
    ImportOptions optionsFor(ImportTable& table, data::FileId target = data::FileId::Contacts) {
        ImportOptions o;
        o.target = target;
        o.mapping = guessMapping(table.header(), data::fileDef(target));
        return o;
    }
    std::vector<storage::Record> contacts() {
        storage::DataFile* file = m_files->contacts().fm.file();
        storage::Error e;
        // Ordered by contact number, so a test can index the result with the lowest number at 0;
        // it asks for 1000 rows at most.
        auto view = file->view(storage::ViewSpec{con::KeyPID}, e);
        std::vector<storage::Record> out;
        view->first(1000, out);
        return out;
    }
    static std::string text(const storage::Record& r, int field) {
        return std::get<std::string>(r.values[size_t(field)]);
    }
    static std::int64_t number(const storage::Record& r, int field) {
        return std::get<std::int64_t>(r.values[size_t(field)]);
    }
    std::int64_t contactsCache() {
        auto* file = dynamic_cast<storage::sqlite::SqliteFile*>(m_files->contacts().fm.file());
        if (!file) return 0;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(file->database().handle(), "PRAGMA \"Contacts\".cache_size", -1, &st,
                           nullptr);
        // Gives 0 when the prepare failed: st is then null, which sqlite3_step answers with an
        // error code and sqlite3_finalize ignores.
        const std::int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        return v;
    }
    std::string writeCsv(const std::string& name, const std::string& content) {
        const std::string path = dir() + "/" + name;
        // The temporary stream closes at the end of this statement, so the content is written out
        // before a caller opens the path.
        std::ofstream(path) << content;
        return path;
    }
};

}  // namespace vx::exchange::testing
