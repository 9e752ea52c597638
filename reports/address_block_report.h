#pragma once
// PrnCust: every contact's name and address in a block under the office's return
// address, four blocks to a landscape Letter page, through the print preview.

#include <QStringList>

#include "patterns/procedure_env.h"
#include "patterns/report_run.h"
#include "platform/print/report_layout.h"
#include "platform/print/report_preview.h"
#include "platform/ui/logical_thread.h"

namespace vx::reports {

// "PrnCust".
inline constexpr patterns::ProcedureName kPrnCustName = "PrnCust";

// The three return-address lines printed at the top left of every block: the sender's
// name, street, and city with state and ZIP code. They are fixed in the program; the
// one table that holds them is in address_block_report.cpp.
QStringList returnAddressLines();

// The page: Letter, landscape, Arial 10; a 5469 x 4240 detail band per contact, so two
// across and two down fill a page (across first).
print::ReportLayout addressBlockLayout();

// The whole report: con:KeyPID over every contact (pid 0 is not listed), progress on
// CON:PID, preview opening at 100 % zoom.
patterns::ReportSpec addressBlockSpec();

// The procedure the frame's "Test Report" item starts on a thread of its own. Takes
// THREADREQUEST; leaves RespCompleted (the preview was shown) or RespCancelled in
// THREADRESPONSE.
ui::Procedure prnCust(const patterns::ProcedureEnv& env, print::PrinterSource printer);

}  // namespace vx::reports
