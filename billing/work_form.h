#pragma once
// UpdateWork: the form for one work record. A new record is the clock-in (the contact in
// the Contacts record buffer, today and now as the start); "Clock Out" sets the end to
// today and now. Date Out, Time Out and Rate recompute the elapsed hours and the amount
// when accepted, and again on OK. Each time the form opens or becomes the active
// window it loads the record's contact into the Contacts record buffer, so that after
// it that buffer holds the contact of the work record last opened.

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::billing {

// The procedure, called by BrwWrk on its thread with the request in THREADREQUEST.
ui::Procedure updateWork(patterns::ProcedureEnv& env);

}  // namespace vx::billing
