#pragma once
// BrwWrk: the billing work log, every work record in six orders, with add, change and
// delete through UpdateWork and "Select Contacts" to choose the contact the next new
// work record is for (it is the one in the Contacts record buffer when Insert is
// pressed). Started from the frame on a thread of its own, or called by the Customers
// browse on its thread with the highlighted contact loaded.

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::billing {

// `env` must outlive every window the procedure opens.
ui::Procedure brwWrk(patterns::ProcedureEnv& env);

}  // namespace vx::billing
