#pragma once
// What the procedures of the contact, issue and billing windows need from the process:
// the data files, the error manager, the forms' history copies, the builder of their
// windows, today's date and the time, and the other procedures they call by name
// ("BrwIssue", "PrintRecord", "SelectContacts", ...), which other subsystems provide; a
// name nobody provides gives an empty procedure.

#include <functional>
#include <string>

#include "data/data_files.h"
#include "patterns/form_history.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/ui/logical_thread.h"
#include "platform/ui/window_builder.h"

namespace vx::patterns {

struct ProcedureEnv {
    data::DataFiles& data;
    runtime::ErrorManager& errors;
    FormHistory& history;
    const ui::WindowBuilder& builder;
    const runtime::Clock& clock;
    std::function<ui::Procedure(const std::string& name)> procedure;
};

}  // namespace vx::patterns
