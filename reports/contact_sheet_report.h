#pragma once
// PrintRecord, "Contact Report": one page with every address, phone and user field and
// the remarks of the contact the Customers browse has loaded into the Contacts buffer.
// The common report run over con:KeyPID, limited to that buffer's CON:PID.

#include <cstdint>

#include "patterns/procedure_env.h"
#include "patterns/report_run.h"
#include "platform/print/report_layout.h"
#include "platform/print/report_preview.h"
#include "platform/ui/logical_thread.h"
#include "reports/contact_sheet_layout.h"

namespace vx::reports {

// The page layout: a header with the title and THEDATE, and one detail band as tall as
// the page, so that a contact takes a page of its own.
print::ReportLayout contactRecordLayout();

// The whole report for the contact numbered `pid`: con:KeyPID ranged to that one number,
// progress on CON:PID, memos read, preview at 100 %; THEDATE is left to the procedure.
// Pid 0 (never listed by con:KeyPID) or a number no contact has gives "No Records".
patterns::ReportSpec contactRecordSpec(std::int64_t pid);

// The procedure "PrintRecord", called on the browse's thread after the browse loaded the
// highlighted contact into the Contacts buffer; it prints through `printer` the contact
// whose CON:PID the buffer holds at the moment it is called, so another window loading
// the shared buffer before the run's first tick cannot change which sheet prints. Takes
// THREADREQUEST and answers RespCompleted (the preview was shown) or RespCancelled (no
// such contact: "No Records"; Cancel). `theDate` gives THEDATE; unset, today's date of
// env.clock stands for it.
ui::Procedure printRecord(const patterns::ProcedureEnv& env, print::PrinterSource printer,
                          ReportDate theDate = {});

}  // namespace vx::reports
