#pragma once
// PrintHOTList, "Hot List": one block per contact whose lead category is HOT (with
// case), in con:KeyLeadCat order, headed by THEDATE. The common report run with progress
// by count against an assumed 100 records.

#include "patterns/procedure_env.h"
#include "patterns/report_run.h"
#include "platform/print/report_layout.h"
#include "platform/print/report_preview.h"
#include "platform/ui/logical_thread.h"
#include "reports/contact_sheet_layout.h"

namespace vx::reports {

// The filter the HOT list applies to every record read.
inline constexpr const char* kHotListFilter = "con:LeadCat='HOT'";

// The page layout: a centred title and THEDATE, and a 1240-high block per contact with
// phone, name, SSN, company, address and the first line of the remarks.
print::ReportLayout hotListLayout();

// The whole report: con:KeyLeadCat with the HOT filter, progress by count, memos read,
// preview at 100 %; THEDATE is left to the procedure.
patterns::ReportSpec hotListSpec();

// The procedure "PrintHOTList", called on the browse's thread; it prints through
// `printer`. Takes THREADREQUEST and answers RespCompleted (the preview was shown) or
// RespCancelled (no HOT contact: "No Records"; Cancel). `theDate` gives THEDATE; unset,
// today's date of env.clock stands for it.
ui::Procedure printHOTList(const patterns::ProcedureEnv& env, print::PrinterSource printer,
                           ReportDate theDate = {});

}  // namespace vx::reports
