#pragma once
// What every procedure needs from the process: the data files, the error manager, the
// forms' history copies, the builder of their windows, today's date and the time, and
// the other procedures they call by name ("BrwIssue", "PrintRecord", ...), which other
// subsystems provide. The application hands one to every procedure; a test makes its
// own, and may leave `procedure` empty or answer an empty procedure for a name, and
// leave `options` empty (the delivered default: every switch off).

#include <functional>
#include <string>

#include "data/data_files.h"
#include "patterns/form_drafts.h"
#include "patterns/form_history.h"
#include "patterns/office_options.h"
#include "patterns/procedure_name.h"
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
    std::function<ui::Procedure(ProcedureName name)> procedure;
    // The office's switches in force; a window showing a switched control follows them.
    const OfficeSettings* options = nullptr;
    // Where the forms keep their drafts (nullptr: no drafts).
    FormDrafts* drafts = nullptr;

    // The procedure called `name`, or an empty one when nobody provides it (a test's
    // environment).
    ui::Procedure named(ProcedureName name) const {
        return procedure ? procedure(name) : ui::Procedure{};
    }
};

}  // namespace vx::patterns
