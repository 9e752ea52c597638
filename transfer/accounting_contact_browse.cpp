// The accounting-contact browse binds its window to the browse pattern and its transfer
// button to transferTLCont(). Besides TLCont it keeps Contacts open for as long as the
// window is open, since the transfer writes there.
//
// The Insert button is hidden, yet the Insert key and the list's popup still insert: the
// pattern is given no insert control, so the list acts on Insert itself instead of
// pressing a button nobody can see.

#include "transfer/accounting_contact_browse.h"

#include <QObject>
#include <QPointer>
#include <QPushButton>

#include "data/field_ids.h"
#include "patterns/browse_pattern.h"
#include "transfer/accounting_contact_browse_window.h"
#include "transfer/accounting_contact_form.h"
#include "transfer/accounting_transfer.h"

namespace vx::transfer {

namespace {

// Holds a relation manager open while its owner (the window) lives.
class OpenWhileAlive : public QObject {
public:
    OpenWhileAlive(data::RelationManager& rm, QObject* owner) : QObject(owner), m_rm(rm) {
        m_rm.open();
    }
    ~OpenWhileAlive() override { m_rm.close(); }

private:
    data::RelationManager& m_rm;
};

}  // namespace

ui::Procedure brwTLCust(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        ui::Window* window = env.builder.build(brwTLCustWindow());
        patterns::BrowseSettings s;
        s.procedure = "BrwTLCust";
        s.insert = QString();  // see above: the hidden "?INSERT:3" is never pressed
        s.change = QStringLiteral("?CHANGE:3");
        s.remove = QStringLiteral("?DELETE:3");
        s.form = updateTLCont(env);
        auto* browse =
            new patterns::BrowsePattern(call, window, env.data.tlcont(), env.errors, std::move(s));
        new OpenWhileAlive(env.data.contacts().rm, window);

        using namespace data::tlc;
        using E = ui::Estimate;
        // One order per tab, in tab order; the tabs' captions do not name them.
        browse->addOrder({KeyPID, {}, {}, PID, E::Alphabetic});
        browse->addOrder({KeyCustNum, {}, {}, CUSTNUM, E::Numeric});
        browse->addOrder({KeyVendNum, {}, {}, VENDNUM, E::Numeric});
        browse->addOrder({KeySID, {}, {}, SID, E::Alphabetic});
        browse->addOrder({KeyCON, {}, {}, CON, E::Alphabetic});
        browse->addOrder({KeyCOM, {}, {}, COM, E::Alphabetic});
        browse->addOrder({KeyCIT, {}, {}, CIT, E::Alphabetic});
        browse->addOrder({KeySTA, {}, {}, STA, E::Alphabetic});
        browse->addOrder({KeyZIP, {}, {}, ZIP, E::Alphabetic});

        if (auto* transfer = window->control<QPushButton>(QStringLiteral("?BUTTON6"))) {
            QPointer<patterns::BrowsePattern> pattern(browse);
            QObject::connect(transfer, &QPushButton::clicked, browse, [&env, pattern] {
                if (!pattern || pattern->call().hasCallee()) return;
                const storage::Record* row = pattern->list().currentRecord();
                if (!row) return;  // an empty list: nothing to move
                const TransferOutcome done =
                    transferTLCont(env.data, row->position, env.clock.today());
                // The moved row stays listed until the list is next read; a row whose
                // record had already gone is dropped from it now.
                if (done.result == TransferResult::NoRecord) pattern->refresh();
            });
        }
        browse->open();
    };
}

}  // namespace vx::transfer
