#pragma once
// BrwTLCust: the "Tallyon Contact file" browse, the accounting contacts of TLCont in nine
// orders, with change, view and delete through UpdateTLCont and "Transfer Record to
// Vendrix file" to move the highlighted one into Contacts (accounting_transfer.h). Started
// from the frame on a thread of its own.

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::transfer {

// `env` must outlive every window the procedure opens.
ui::Procedure brwTLCust(patterns::ProcedureEnv& env);

}  // namespace vx::transfer
