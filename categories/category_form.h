#pragma once
// UpdateCat: the form that adds, changes, shows or deletes one lead category, called by
// BrwCat on its own logical thread with the request in THREADREQUEST.

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::categories {

// The procedure, over the Cat record buffer. `env` must outlive every call.
ui::Procedure updateCat(patterns::ProcedureEnv& env);

}  // namespace vx::categories
