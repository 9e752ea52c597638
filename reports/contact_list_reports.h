#pragma once
// The contact list reports Printcon:KeyPID, Printcon:KeyCONTACT and Printcon:KeyCOMPANY:
// the whole Contacts file, one block of 22 fields per contact, in the order of one key.
// One layout and one run; the key, the progress field, the title line and the band
// heights differ.

#include "patterns/procedure_env.h"
#include "patterns/report_run.h"
#include "platform/print/report_layout.h"
#include "platform/print/report_preview.h"
#include "platform/ui/logical_thread.h"

namespace vx::reports {

enum class ContactOrder { ByPID, ByContact, ByCompany };

// "Printcon:KeyPID", "Printcon:KeyCONTACT", "Printcon:KeyCOMPANY".
patterns::ProcedureName contactReportName(ContactOrder order);

// The page layout of the report in `order`.
print::ReportLayout contactListLayout(ContactOrder order);
// The whole report: key, progress rule, layout, preview in tile-pages mode.
patterns::ReportSpec contactListSpec(ContactOrder order);

// The procedure of the report in `order`, printing through `printer` (the printer chosen
// with "Print Setup ..."). It is the whole body of a thread: takes THREADREQUEST and
// leaves RespCompleted (the preview was shown) or RespCancelled in THREADRESPONSE.
ui::Procedure printContacts(const patterns::ProcedureEnv& env, ContactOrder order,
                            print::PrinterSource printer);

// The three by name, as the frame's Reports menu starts them.
inline ui::Procedure printConKeyPID(const patterns::ProcedureEnv& env,
                                    print::PrinterSource printer) {
    return printContacts(env, ContactOrder::ByPID, std::move(printer));
}
inline ui::Procedure printConKeyCONTACT(const patterns::ProcedureEnv& env,
                                        print::PrinterSource printer) {
    return printContacts(env, ContactOrder::ByContact, std::move(printer));
}
inline ui::Procedure printConKeyCOMPANY(const patterns::ProcedureEnv& env,
                                        print::PrinterSource printer) {
    return printContacts(env, ContactOrder::ByCompany, std::move(printer));
}

}  // namespace vx::reports
