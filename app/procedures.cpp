/*
 * Keeps a map from procedure names to factories and fills it with the program's procedures.
 * Starting one by name looks up its factory and calls it with the context, which yields a new
 * ui::Procedure. The factories registered here share one window builder, one form history and one
 * environment, held by a shared pointer that each of them copies. They also refer back to the
 * registry and, for printing, to the frame, so both must outlive them and the registry must stay
 * where it is.
 */
#include "procedures.h"

#include <QCoreApplication>
#include <memory>
#include <optional>

#include "app/main_frame.h"
#include "app/splash.h"
#include "billing/work_browse.h"
#include "categories/category_browse.h"
#include "contacts/call_list.h"
#include "contacts/contact_find.h"
#include "contacts/contact_selection.h"
#include "contacts/customer_browse.h"
#include "contacts/customer_form.h"
#include "contacts/duplicate_find.h"
#include "contacts/merge_window.h"
#include "exchange/file_export.h"
#include "exchange/import_file.h"
#include "glance/glance_window.h"
#include "issues/issue_browse.h"
#include "patterns/procedure_env.h"
#include "reports/address_block_report.h"
#include "reports/contact_list_reports.h"
#include "reports/contact_sheet_report.h"
#include "reports/envelope_report.h"
#include "reports/hot_list_report.h"
#include "transfer/accounting_contact_browse.h"
#include "transfer/lead_import.h"

namespace vx::app {

// A second add under the same name overwrites the first. Since an empty factory is erased rather
// than stored, whatever the map holds can be called, and contains() and make() need no further
// check.
void Procedures::add(patterns::ProcedureName name, ProcedureFactory factory) {
    if (factory)
        m_factories[name.str()] = std::move(factory);
    else
        m_factories.erase(name.str());
}

bool Procedures::contains(patterns::ProcedureName name) const {
    return m_factories.count(name.str()) != 0;
}

// The factory runs anew at each call. The lookup uses find, so asking for an unknown name adds no
// entry; the caller has to test the result before running it.
ui::Procedure Procedures::make(patterns::ProcedureName name, AppContext& ctx) const {
    auto it = m_factories.find(name.str());
    return it == m_factories.end() ? ui::Procedure() : it->second(ctx);
}

// The order is the map's own, a plain character comparison: BrwCat, BrwCust, BrwIssue, BrwTLCust,
// BrwWrk.
std::vector<std::string> Procedures::names() const {
    std::vector<std::string> out;
    for (const auto& [name, factory] : m_factories) out.push_back(name);
    return out;
}

namespace {
// What the procedures share for the whole run: the builder of their windows and the
// forms' history copies, with the environments handed to each subsystem.
struct Shared {
    // Reads the program's directory when Shared is made, so the application object must exist
    // before registerProcedures is called.
    ui::WindowBuilder builder{QCoreApplication::applicationDirPath()};
    patterns::FormHistory history;
    std::optional<patterns::ProcedureEnv> procedures;

    // Every procedure shares one environment.
    patterns::ProcedureEnv& env(const Procedures& registry, AppContext& ctx) {
        // Built at the first request, because the context is known only when a factory is called;
        // ctx.data must be set by then. Later calls get the same environment whatever context they
        // pass, so one registry serves one context.
        if (!procedures)
            procedures.emplace(
                patterns::ProcedureEnv{*ctx.data, ctx.errors, history, builder, ctx.clock(),
                                       [&registry, &ctx](patterns::ProcedureName name) {
                                           // Lets one procedure start another by name. The lookup
                                           // happens at the time of the start, so the order of
                                           // registration does not matter and a replaced factory
                                           // is picked up.
                                           return registry.make(name, ctx);
                                       },
                                       &ctx.options, ctx.drafts.get()});
        return *procedures;
    }
};
}  // namespace

// Only stores factories; no procedure is made and no environment built until make() is called. The
// one `shared` made here lives as long as a factory still holds it.
void registerProcedures(Procedures& registry, Frame& frame) {
    auto shared = std::make_shared<Shared>();
    // The splash runs the Customers browse on its own thread once it closes.
    registry.add(kSplashProcedure, [&registry, shared](AppContext& ctx) {
        // BrwCust is registered further down, which works because this body runs only when the
        // splash is made. Made before that, the splash would receive an empty procedure.
        ZelkEnv env{*ctx.services.programs,        shared->builder,
                    registry.make("BrwCust", ctx), &ctx.errors,
                    kSplashMilliseconds,           {}};
        // Handed over as a call, so reminderToRun looks at the context when the command is asked
        // for, not when the splash is made.
        env.reminderCommand = [&ctx] { return reminderToRun(ctx); };
        return zelk(std::move(env));
    });
    registry.add("BrwCat", [&registry, shared](AppContext& ctx) {
        return categories::brwCat(shared->env(registry, ctx));
    });
    registry.add("BrwCust", [&registry, shared](AppContext& ctx) {
        return contacts::brwCust(shared->env(registry, ctx));
    });
    registry.add("UpdCustomer", [&registry, shared](AppContext& ctx) {
        return contacts::updCustomer(shared->env(registry, ctx));
    });
    // This name and CallListHot open the same procedure; only the CallList value differs.
    registry.add("CallList", [&registry, shared](AppContext& ctx) {
        return contacts::callList(shared->env(registry, ctx), contacts::CallList::Due);
    });
    registry.add("CallListHot", [&registry, shared](AppContext& ctx) {
        return contacts::callList(shared->env(registry, ctx), contacts::CallList::Hot);
    });
    registry.add("FindContact", [&registry, shared](AppContext& ctx) {
        return contacts::findContact(shared->env(registry, ctx));
    });
    registry.add("FindDuplicates", [&registry, shared](AppContext& ctx) {
        return contacts::findDuplicates(shared->env(registry, ctx));
    });
    registry.add("UndoMerge", [&registry, shared](AppContext& ctx) {
        return contacts::undoMerge(shared->env(registry, ctx));
    });
    registry.add("SelectContacts", [&registry, shared](AppContext& ctx) {
        return contacts::selectContacts(shared->env(registry, ctx));
    });
    registry.add("BrwIssue", [&registry, shared](AppContext& ctx) {
        return issues::brwIssue(shared->env(registry, ctx));
    });
    registry.add("BrwWrk", [&registry, shared](AppContext& ctx) {
        return billing::brwWrk(shared->env(registry, ctx));
    });
    registry.add("BrwTLCust", [&registry, shared](AppContext& ctx) {
        return transfer::brwTLCust(shared->env(registry, ctx));
    });
    registry.add("ImportLeads", [&registry, shared](AppContext& ctx) {
        return transfer::importLeads(shared->env(registry, ctx));
    });
    registry.add("ImportFile", [&registry, shared](AppContext& ctx) {
        return exchange::importFile(shared->env(registry, ctx));
    });
    registry.add("ExportFile", [&registry, shared](AppContext& ctx) {
        return exchange::exportFile(shared->env(registry, ctx));
    });
    // The reports print through the printer "Print Setup ..." sets up.
    const print::PrinterSource printer = [&frame] { return &frame.printer(); };
    // Registers one print procedure per order, each under the name contactReportName gives it.
    // `order` is captured by copy because the loop variable is gone when the factory runs.
    for (auto order : {reports::ContactOrder::ByPID, reports::ContactOrder::ByContact,
                       reports::ContactOrder::ByCompany})
        registry.add(reports::contactReportName(order),
                     [&registry, shared, order, printer](AppContext& ctx) {
                         return reports::printContacts(shared->env(registry, ctx), order, printer);
                     });
    registry.add("AtAGlance", [&registry, shared, printer](AppContext& ctx) {
        return glance::atAGlance(shared->env(registry, ctx), printer);
    });
    // The date goes in as a call too: the report gets ctx.theDate as it stands when it asks, not
    // as it was at registration.
    registry.add("PrintRecord", [&registry, shared, printer](AppContext& ctx) {
        return reports::printRecord(shared->env(registry, ctx), printer,
                                    [&ctx] { return ctx.theDate; });
    });
    registry.add("PrintHOTList", [&registry, shared, printer](AppContext& ctx) {
        return reports::printHOTList(shared->env(registry, ctx), printer,
                                     [&ctx] { return ctx.theDate; });
    });
    registry.add(reports::kPrintEnvelopeName, [&registry, shared, printer](AppContext& ctx) {
        return reports::printEnvelope(shared->env(registry, ctx), printer);
    });
    registry.add(reports::kPrnCustName, [&registry, shared, printer](AppContext& ctx) {
        return reports::prnCust(shared->env(registry, ctx), printer);
    });
}

}  // namespace vx::app
