#pragma once
// The run of a report over one contact: the one numbered `pid`, read through con:KeyPID
// (unique, so the range picks exactly that contact), its memos with it, the percentage
// going by the number. The caller takes the number when it is called, not when the run
// starts: another window may load another contact in between.

#include <cstdint>
#include <vector>

#include "data/field_ids.h"
#include "patterns/report_run.h"

namespace vx::reports {

inline patterns::ReportSpec oneContactSpec(std::string name, std::int64_t pid,
                                           print::ReportLayout layout) {
    patterns::ReportSpec definition;
    definition.name = std::move(name);
    definition.file = data::FileId::Contacts;
    definition.key = data::con::KeyPID;
    definition.range = [pid](data::DataFiles&) {
        return std::vector<storage::Value>{storage::Value(pid)};
    };
    definition.progressBy = print::ProgressBy::Number;
    definition.progressField = data::con::PID;
    definition.layout = std::move(layout);
    definition.withMemos = true;
    return definition;
}

}  // namespace vx::reports
