#include "contacts/customer_form.h"

#include <QComboBox>
#include <memory>

#include "contacts/customer_actions.h"
#include "contacts/customer_form_window.h"
#include "patterns/form_pattern.h"

namespace vx::contacts {

using patterns::FormPattern;

std::vector<std::string> categoryDescriptions(data::DataFiles& files) {
    std::vector<std::string> out;
    storage::DataFile* file = files.cat().fm.file();
    if (!file) return out;
    storage::ViewSpec viewSpec;  // physical order
    viewSpec.withMemos = false;
    storage::Error e;
    auto view = file->view(viewSpec, e);
    if (!view) return out;
    std::vector<storage::Record> page;
    for (e = view->first(500, page); e.ok() && !page.empty();
         e = view->after(page.back(), 500, page))
        for (const auto& r : page) out.push_back(r.text(data::cat::DESC));
    return out;
}

int categoryRow(const std::vector<std::string>& descriptions, const std::string& category) {
    for (size_t i = 0; i < descriptions.size(); ++i)
        if (descriptions[i] == category) return int(i);
    return -1;
}

ui::Procedure updCustomer(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        patterns::FormSettings s;
        s.drafts = env.drafts;
        s.procedure = "UpdCustomer";
        s.insertCaption = QStringLiteral("Adding a Customer Record");
        s.changeCaption = QStringLiteral("Changing a Customer Record");
        s.viewCaption = QStringLiteral("View Record");
        s.ok = QStringLiteral("?OK");
        s.cancel = QStringLiteral("?CANCEL");
        s.history = {"?CON:PID",       "?CON:SID",     "?CON:CONTACT", "?CON:COMPANY",
                     "?CON:AD1",       "?CON:AD2",     "?CON:CITY",    "?CON:STATE",
                     "?CON:ZIP",       "?CON:TP1",     "?CON:TP2",     "?CON:FAX",
                     "?CON:EMAIL",     "?CON:USER2",   "?CON:USER1",   "?CON:LCL",
                     "?CON:LASTREP",   "?CON:RCDATE",  "?CON:RCLTIME", "?CON:CONTACT:2",
                     "?CON:COMPANY:2", "?CON:REMARKS", "?CON:TP1:2"};
        s.alsoOpen = {&env.data.cat().rm};
        s.locals = {patterns::FormLocal{QStringLiteral("RCLDAYS"), 3, 0}};
        s.buttons = {
            {QStringLiteral("?BUTTON3"),
             [&env](patterns::FormPattern& f) {
                 // RCLDAYS holds whole days (-999 .. 999).
                 const int days = int(f.local(QStringLiteral("RCLDAYS")).units());
                 setRecallDate(env.data, env.clock.today(), days);
             }},
            {QStringLiteral("?BUTTON5"),
             [&env](patterns::FormPattern&) { setLastCall(env.data, env.clock.today()); }},
            {QStringLiteral("?BUTTON4"),
             [&env](patterns::FormPattern& f) { f.callOnThisThread(env.named("BrwIssue")); }},
        };

        // The category list is read once, when the window opens.
        auto descriptions = std::make_shared<std::vector<std::string>>();
        s.opened = [&env, descriptions](patterns::FormPattern& f) {
            auto* list = f.window()->control<QComboBox>(QStringLiteral("?CAT:DESC"));
            if (!list) return;
            *descriptions = categoryDescriptions(env.data);
            for (const auto& d : *descriptions) list->addItem(QString::fromStdString(d));
            list->setCurrentIndex(-1);
            if (f.request() == ui::ReqView) {
                list->setEnabled(false);
                return;
            }
            QObject::connect(list, &QComboBox::activated, &f, [&env, &f, descriptions](int row) {
                if (row < 0 || size_t(row) >= descriptions->size()) return;
                const std::string desc = (*descriptions)[size_t(row)];
                f.edit([&] {
                    env.data.contacts().buffer.setText(data::con::LEADCAT, desc);
                    env.data.cat().buffer.setText(data::cat::DESC, desc);
                });
            });
        };
        s.displayed = [&env, descriptions](patterns::FormPattern& f) {
            auto* list = f.window()->control<QComboBox>(QStringLiteral("?CAT:DESC"));
            if (!list) return;
            // No match leaves no entry highlighted, and the category as it is.
            list->setCurrentIndex(
                categoryRow(*descriptions, env.data.contacts().buffer.text(data::con::LEADCAT)));
        };
        patterns::FormPattern::runForm(call, env.data.contacts(), env.errors, env.history,
                                       env.builder, updCustomerWindow(), std::move(s));
    };
}

}  // namespace vx::contacts
