#include "data_files.h"

namespace vx::data {

DataFiles::DataFiles(std::unique_ptr<storage::Database> db, runtime::ErrorManager& errors)
    : m_db(std::move(db)), m_errors(errors) {
    for (const FileDef* def : allFiles())
        m_sets[size_t(def->id)] = std::make_unique<Set>(*def, *m_db, m_errors);

    // A contact's work-log entries and issues follow a change of its number and keep it
    // from being deleted; the children know the contact only as a related file.
    auto& c = rm(FileId::Contacts);
    c.addChild(rm(FileId::Work), wrk::KeyCustNum, {{con::PID, wrk::PID}}, Rule::Cascade,
               Rule::Restrict);
    c.addChild(rm(FileId::Issue), iss::KeyConPID, {{con::PID, iss::CONPID}}, Rule::Cascade,
               Rule::Restrict);
    rm(FileId::Work).addRelated(c);
    rm(FileId::Issue).addRelated(c);
    // Every buffer starts cleared (RecordBuffer's constructor clears it).
}

DataFiles::~DataFiles() {
    // Taken down in the order they were made.
    for (auto& s : m_sets) s.reset();
}

void DataFiles::clearBuffers() {
    for (auto& s : m_sets) s->buffer.clear();
}

}  // namespace vx::data
