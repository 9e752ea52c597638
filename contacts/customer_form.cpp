/*
 * Runs the contact form by filling one FormSettings value and handing it to FormPattern::runForm,
 * which works on the shared Contacts buffer. What is special to contacts goes in as callbacks for
 * the buttons and the category drop-down. The opened callback attaches the category model and
 * leaves a pointer to it; displayed then uses that pointer to highlight the record's category, and
 * does nothing if opened has not set it.
 */
#include "contacts/customer_form.h"

#include <QComboBox>
#include <QPointer>
#include <memory>

#include "contacts/category_list.h"
#include "contacts/customer_actions.h"
#include "contacts/customer_form_window.h"
#include "patterns/form_pattern.h"

namespace vx::contacts {

using patterns::FormPattern;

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
        // The drop-down's model reads the Cat file directly, so Cat has to be open as well as
        // Contacts.
        s.alsoOpen = {&env.data.cat().rm};
        s.dropDowns = {{QStringLiteral("?CAT:DESC"), data::con::LEADCAT}};
        s.locals = {patterns::FormLocal{QStringLiteral("RCLDAYS"), 3, 0}};
        s.buttons = {
            {QStringLiteral("?BUTTON3"),
             [&env](patterns::FormPattern& f) {
                 // RCLDAYS holds whole days (-999 .. 999).
                 const int days = int(f.local(QStringLiteral("RCLDAYS")).units());
                 // Today is asked for at the press, not when the form opens.
                 setRecallDate(env.data, env.clock.today(), days);
             }},
            {QStringLiteral("?BUTTON5"),
             [&env](patterns::FormPattern&) { setLastCall(env.data, env.clock.today()); }},
            {QStringLiteral("?BUTTON4"),
             [&env](patterns::FormPattern& f) { f.callOnThisThread(env.named("BrwIssue")); }},
        };

        // The category list reads Cat a page at a time, around the contact's category
        // and as it is scrolled or typed into: never the whole file on opening.
        auto categories = std::make_shared<QPointer<CategoryList>>();
        // The model pointer sits in shared storage because two separate callbacks need it, and the
        // QPointer turns null if the model is destroyed first.
        s.opened = [&env, categories](patterns::FormPattern& f) {
            auto* list = f.window()->control<QComboBox>(QStringLiteral("?CAT:DESC"));
            if (!list) return;
            CategoryList* model = CategoryList::attach(list, env.data.cat().fm.file());
            *categories = model;
            // The model is already stored at this point, so a viewed record still shows its
            // category; with no handler connected, the list cannot change it.
            if (f.request() == ui::ReqView) {
                list->setEnabled(false);
                return;
            }
            // Qt emits activated only for a choice by the user, so the setCurrentIndex in
            // displayed does not count as an edit.
            QObject::connect(list, &QComboBox::activated, &f, [&env, &f, model](int row) {
                if (row < 0 || row >= model->rowCount()) return;
                const std::string desc = model->description(row);
                // Both buffers change within one edit: LEADCAT is what the contact stores,
                // CAT:DESC is the field the drop-down is bound to.
                f.edit([&] {
                    env.data.contacts().buffer.setText(data::con::LEADCAT, desc);
                    env.data.cat().buffer.setText(data::cat::DESC, desc);
                });
            });
        };
        s.displayed = [&env, categories](patterns::FormPattern& f) {
            auto* list = f.window()->control<QComboBox>(QStringLiteral("?CAT:DESC"));
            CategoryList* model = *categories;
            if (!list || !model) return;
            // No match leaves no entry highlighted, and the category as it is.
            list->setCurrentIndex(
                model->rowOf(env.data.contacts().buffer.text(data::con::LEADCAT)));
        };
        patterns::FormPattern::runForm(call, env.data.contacts(), env.errors, env.history,
                                       env.builder, updCustomerWindow(), std::move(s));
    };
}

}  // namespace vx::contacts
