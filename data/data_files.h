#pragma once
// The process-wide data objects: for each of the seven files its record buffer, its file
// manager and its relation manager, created in the order Contacts, TLCont, Leads, Issue,
// Work, Cat, MergeLog and taken down in the same order. The application makes one at start-up and
// hands it to every procedure; a test makes its own over a directory of its own.

#include <array>
#include <memory>

#include "data/dictionary.h"
#include "data/file_manager.h"
#include "data/file_watch.h"
#include "data/record_buffer.h"
#include "data/relation_manager.h"
#include "platform/runtime/error_manager.h"
#include "platform/storage/database.h"

namespace vx::data {

class DataFiles {
public:
    // `db` is the station's view of the data directory; no file is opened here.
    DataFiles(std::unique_ptr<storage::Database> db, runtime::ErrorManager& errors);
    ~DataFiles();
    DataFiles(const DataFiles&) = delete;
    DataFiles& operator=(const DataFiles&) = delete;

    struct Set {
        RecordBuffer buffer;
        FileManager fm;
        RelationManager rm;
        // Tells the windows on this file of other stations' commits.
        FileWatch watch;
        Set(const FileDef& def, storage::Database& db, runtime::ErrorManager& errors)
            : buffer(def), fm(def, buffer, db, errors), rm(fm), watch(fm) {}
    };

    Set& of(FileId id) { return *m_sets[size_t(id)]; }
    RecordBuffer& buffer(FileId id) { return of(id).buffer; }
    FileManager& fm(FileId id) { return of(id).fm; }
    RelationManager& rm(FileId id) { return of(id).rm; }

    Set& contacts() { return of(FileId::Contacts); }
    Set& tlcont() { return of(FileId::TLCont); }
    Set& leads() { return of(FileId::Leads); }
    Set& issue() { return of(FileId::Issue); }
    Set& work() { return of(FileId::Work); }
    Set& cat() { return of(FileId::Cat); }
    Set& mergeLog() { return of(FileId::MergeLog); }

    storage::Database& database() { return *m_db; }
    runtime::ErrorManager& errors() { return m_errors; }

    // Clears every record buffer.
    void clearBuffers();

private:
    std::unique_ptr<storage::Database> m_db;
    runtime::ErrorManager& m_errors;
    std::array<std::unique_ptr<Set>, 7> m_sets;
};

}  // namespace vx::data
