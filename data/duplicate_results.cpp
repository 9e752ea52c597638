/*
 * Keeps the found pairs in an SQLite database inside a temporary folder that lives as long as the
 * object. create() makes the folder, the database and the file in that order, and hands back an
 * object only once the file is open. view() and members() both read through the group key, and the
 * destructor takes things down in reverse.
 */
#include "data/duplicate_results.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>

namespace vx::data {

using storage::ColumnType;

const storage::TableDef& duplicateResultsDef() {
    static const storage::TableDef def = [] {
        storage::TableDef t;
        t.label = "Duplicates";
        t.fileName = "DUPLICATES";
        // The order must follow dup::Column, whose values serve as column indexes in the key below
        // and in members().
        t.columns = {
            {"GRP", ColumnType::Integer, 0, false},    {"SEQ", ColumnType::Integer, 0, false},
            {"PIDA", ColumnType::Integer, 0, false},   {"CONTACTA", ColumnType::Text, 30, false},
            {"COMPANYA", ColumnType::Text, 30, false}, {"PIDB", ColumnType::Integer, 0, false},
            {"CONTACTB", ColumnType::Text, 30, false}, {"COMPANYB", ColumnType::Text, 30, false},
            {"WHY", ColumnType::Text, 80, false},      {"MEMBERS", ColumnType::Integer, 0, false},
        };
        t.keys = {{"dup:KeyGroup", {{dup::GRP, false}, {dup::SEQ, false}}, true, false}};
        return t;
    }();
    return def;
}

std::unique_ptr<DuplicateResults> DuplicateResults::create(const std::string& parent,
                                                           storage::Error& error) {
    const QString base = parent.empty() ? QDir::tempPath() : QString::fromStdString(parent);
    QTemporaryDir dir(base + QStringLiteral("/vendrix-duplicates-XXXXXX"));
    if (!dir.isValid()) {
        error = storage::Error{storage::PathNotFound, base.toStdString()};
        return nullptr;
    }
    std::unique_ptr<DuplicateResults> r(new DuplicateResults);
    r->m_folder = dir.path().toStdString();
    dir.setAutoRemove(false);  // removed by the destructor, once its file is closed
    r->m_db = storage::openSqliteDatabase(r->m_folder);
    r->m_file = r->m_db->file(duplicateResultsDef());
    error = r->m_file->create();
    if (error.ok()) error = r->m_file->open(storage::OpenMode::ReadWriteShared);
    if (!error.ok()) return nullptr;  // the destructor removes the folder
    return r;
}

DuplicateResults::~DuplicateResults() {
    // File first, then database, then folder: some systems refuse to delete a file that is still
    // open.
    if (m_file) m_file->close();
    m_db.reset();
    if (!m_folder.empty()) {
        // With an error code, remove_all reports a failed deletion here instead of throwing out of
        // the destructor; the failure is ignored.
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
}

std::unique_ptr<storage::View> DuplicateResults::view(storage::Error& error) {
    storage::ViewSpec viewSpec;
    viewSpec.key = dup::KeyGroup;
    viewSpec.withVersion = false;
    return m_file->view(viewSpec, error);
}

// If the view cannot be made, `pids` stays empty; if a later page fails, it holds the numbers read
// so far, so check the error first.
storage::Error DuplicateResults::members(std::int64_t group, std::vector<std::int64_t>& pids) {
    pids.clear();
    storage::ViewSpec viewSpec;
    viewSpec.key = dup::KeyGroup;
    viewSpec.rangeEqual = {storage::Value(group)};
    viewSpec.columns = {dup::GRP, dup::SEQ, dup::PIDA, dup::PIDB};
    viewSpec.withVersion = false;
    storage::Error e;
    auto v = m_file->view(viewSpec, e);
    if (!v) return e;
    std::vector<storage::Record> page;
    e = v->first(1000, page);
    while (e.ok() && !page.empty()) {
        // Zero marks an absent contact number, as in a group's heading row.
        for (const auto& r : page)
            for (int c : {int(dup::PIDA), int(dup::PIDB)})
                if (r.integer(c) != 0) pids.push_back(r.integer(c));
        // A copy, because after() refills `page` and a reference into it would not survive.
        const storage::Record last = page.back();
        e = v->after(last, 1000, page);
    }
    // A contact recurs in several pairs: (5, 9) and (5, 12) collect 5, 9, 5, 12 and leave 5, 9,
    // 12. unique() drops only neighbouring repeats, hence the sort.
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    return e;
}

}  // namespace vx::data
