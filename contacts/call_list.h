#pragma once
// `CallList` and `CallListHot`: the call list window over a CallQueue, the contacts due
// for a call or the HOT list, chosen in the window with "HOT list". Called with the
// request ReqView (as the Customers browse's "Recall Date" and "Hot Lead" tabs call it,
// with the highlighted contact loaded), it starts at the contact in the Contacts buffer;
// from the frame it starts at the list's first. "Open" calls the customer form on the
// same thread and comes back to the same contact.

#include "contacts/call_queue.h"
#include "patterns/procedure_env.h"

namespace vx::contacts {

ui::Procedure callList(patterns::ProcedureEnv& env, CallList list);

}  // namespace vx::contacts
