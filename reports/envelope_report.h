#pragma once
// PrintEnvelope: the address of the contact highlighted in the Customers browse on a
// No. 10 envelope, straight to the printer (no preview). The browse loads the contact
// into the Contacts record buffer and calls this on its own thread.

#include <cstdint>

#include "patterns/procedure_env.h"
#include "patterns/report_run.h"
#include "platform/print/report_layout.h"
#include "platform/print/report_preview.h"
#include "platform/ui/logical_thread.h"

namespace vx::reports {

// "PrintEnvelope".
inline constexpr patterns::ProcedureName kPrintEnvelopeName = "PrintEnvelope";

// The envelope's page: No. 10, landscape, one detail band of company, name, first
// address line and city line; every field in its own font, on white.
print::ReportLayout envelopeLayout();

// The envelope run for the contact numbered `pid`: con:KeyPID ranged to that one
// number, progress on CON:PID, printed without a preview. Pid 0 (never listed by
// con:KeyPID) or a number no contact has gives the "No Records" notice.
patterns::ReportSpec envelopeSpec(std::int64_t pid);

// The procedure the browse calls by name. It takes the contact number from the
// Contacts record buffer at the moment it is called, so another window reloading the
// shared buffer before the run's first tick cannot change which envelope prints.
// Takes THREADREQUEST; leaves RespCompleted (the envelope went to `printer`) or
// RespCancelled (no such contact, Cancel, a read error) in THREADRESPONSE.
ui::Procedure printEnvelope(const patterns::ProcedureEnv& env, print::PrinterSource printer);

}  // namespace vx::reports
