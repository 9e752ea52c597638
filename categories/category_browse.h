#pragma once
// BrwCat: the "Lead Catagory" browse, the list of lead categories in CAT:KeyDesc order,
// with insert, change and delete through UpdateCat on the browse's own logical thread.

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::categories {

// The procedure, started on a logical thread of its own. `env` must outlive it.
ui::Procedure brwCat(patterns::ProcedureEnv& env);

}  // namespace vx::categories
