#pragma once
// UpdateTLCont: the form that adds, changes, shows or deletes one accounting contact,
// called by BrwTLCust on its own logical thread with the request in THREADREQUEST.

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::transfer {

// The procedure, over the TLCont record buffer. `env` must outlive every call.
ui::Procedure updateTLCont(patterns::ProcedureEnv& env);

}  // namespace vx::transfer
