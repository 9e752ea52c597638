#pragma once
// What the category procedures need from the process: the data files, the error
// manager, the forms' history copies and the builder that makes their windows.

#include "categories/form_history.h"
#include "data/data_files.h"
#include "platform/runtime/error_manager.h"
#include "platform/ui/window_builder.h"

namespace vx::categories {

struct CategoryEnv {
    data::DataFiles& data;
    runtime::ErrorManager& errors;
    FormHistory& history;
    const ui::WindowBuilder& builder;
};

}  // namespace vx::categories
