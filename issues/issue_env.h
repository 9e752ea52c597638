#pragma once
// What the issue procedures need from the process: the data files (the Contacts record
// buffer holds the contact whose issues are worked on), the error manager, the forms'
// history copies, the builder of their windows, and today's date for a new issue.

#include "categories/form_history.h"
#include "data/data_files.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/ui/window_builder.h"

namespace vx::issues {

struct IssueEnv {
    data::DataFiles& data;
    runtime::ErrorManager& errors;
    categories::FormHistory& history;
    const ui::WindowBuilder& builder;
    const runtime::Clock& clock;
};

}  // namespace vx::issues
