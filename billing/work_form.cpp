#include "billing/work_form.h"

#include <QEvent>
#include <QPointer>
#include <memory>

#include "billing/work_billing.h"
#include "billing/work_form_window.h"
#include "data/field_ids.h"
#include "patterns/form_pattern.h"

namespace vx::billing {

using patterns::FormPattern;

namespace {

// Loads the contact of the form's work record into the Contacts record buffer each time
// the window becomes active; a number without a contact leaves that buffer cleared.
class ContactReload : public QObject {
public:
    ContactReload(patterns::ProcedureEnv& env, patterns::FormPattern& form)
        : QObject(&form), m_env(env), m_form(&form) {}
    void reload() {
        if (!m_form) return;
        m_form->edit([this] {
            auto& contacts = m_env.data.contacts();
            contacts.buffer.clear();
            contacts.buffer.setNumber(data::con::PID,
                                      m_env.data.work().buffer.number(data::wrk::PID));
            contacts.fm.fetch(data::con::KeyPID);
        });
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) reload();
        return QObject::eventFilter(watched, event);
    }

private:
    patterns::ProcedureEnv& m_env;
    QPointer<patterns::FormPattern> m_form;
};

// A figure of the billing that does not fit its field: refused at the entry whose value
// made it, never stored as another figure.
void refuseFigures(patterns::ProcedureEnv& env, QWidget* entry) {
    const char* text =
        "The elapsed hours times the rate make more than the billing amount holds "
        "(9,999,999.99). Correct Rate, Date Out or Time Out: the record is not saved until "
        "its figures fit.";
    patterns::markRefused(entry, true, QString::fromLatin1(text));
    if (entry) entry->setFocus();
    env.errors.show("Amount Too Large", text, runtime::MessageKind::Notice);
}

}  // namespace

ui::Procedure updateWork(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        using namespace data::wrk;
        patterns::FormSettings s;
        s.drafts = env.drafts;
        s.procedure = "UpdateWork";
        s.insertCaption = QStringLiteral("Adding a Work Record");
        s.changeCaption = QStringLiteral("Changing a Work Record");
        s.viewCaption = QStringLiteral("View Record");
        // The memo has no history; the displays never have focus.
        s.history = {"?WRK:NUM:2",  "?WRK:CUSTNAME", "?WRK:PID",    "?WRK:COMPANY",
                     "?WRK:DATEIN", "?WRK:DATEOUT",  "?WRK:TIMEIN", "?WRK:TIMEOUT",
                     "?WRK:ET",     "?WRK:RATE",     "?WRK:AMT"};
        // The clock-in: the contact in the Contacts buffer, today and now.
        s.prime = [&env] {
            data::RecordBuffer& work = env.data.work().buffer;
            const data::RecordBuffer& contact = env.data.contacts().buffer;
            work.setNumber(PID, contact.number(data::con::PID));
            work.setText(COMPANY, contact.text(data::con::COMPANY));
            work.setText(CUSTNAME, contact.text(data::con::CONTACT));
            work.setDate(DATEIN, env.clock.today());
            work.setTime(TIMEIN, env.clock.now());
        };
        s.buttons = {{QStringLiteral("?BUTTON3"), [&env](patterns::FormPattern& f) {
                          f.buffer().setDate(DATEOUT, env.clock.today());
                          f.buffer().setTime(TIMEOUT, env.clock.now());
                          if (!computeBilling(f.buffer()))
                              refuseFigures(env, f.window()->control(QStringLiteral("?WRK:RATE")));
                      }}};
        // The accepted steps change other fields than their own: the form shows them all.
        auto form = std::make_shared<QPointer<patterns::FormPattern>>();
        s.accepted = [&env, form](const QString& label) {
            data::RecordBuffer& work = env.data.work().buffer;
            bool fits = true;
            if (label == QLatin1String("?WRK:DATEOUT")) {
                keepDateOutAfterIn(work);
                fits = computeBilling(work);
            } else if (label == QLatin1String("?WRK:TIMEOUT")) {
                keepTimeOutAfterIn(work);
                fits = computeBilling(work);
            } else if (label == QLatin1String("?WRK:RATE")) {
                fits = computeAmount(work);
            } else {
                return true;
            }
            if (!*form) return fits;
            (*form)->showBuffer();
            if (!fits) refuseFigures(env, (*form)->window()->control(label));
            return fits;
        };
        s.opened = [&env, form](patterns::FormPattern& f) {
            *form = &f;
            auto* reload = new ContactReload(env, f);
            f.window()->installEventFilter(reload);
            reload->reload();
        };
        patterns::FormPattern::runForm(call, env.data.work(), env.errors, env.history, env.builder,
                                       updateWorkWindow(), std::move(s));
    };
}

}  // namespace vx::billing
