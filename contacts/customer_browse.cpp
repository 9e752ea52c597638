// The Customers browse binds its window to the browse pattern and to the logic behind
// its buttons (customer_actions.h). What it keeps of its own are the variables of one
// open browse: RCLDAYS (the "Days:" entry), CURPHONE and CURSALES, copied from the
// highlighted contact whenever the highlighted record changes (the list tells every
// change, paging included) and whenever the highlighted row is loaded into the record
// buffer, which every button that works on the current contact does first. The "Salesman" order
// reads its range from CURSALES each time the list is read.
//
// "Export ..." writes the current tab's contacts, in its order and with its filter and
// range, to the CSV or vCard file chosen (exchange/export_file.h).
//
// The purge runs in timer-driven batches under a wait cursor, so the window (and every
// other window of the frame) stays painted; closing the window stops it between batches.

#include "contacts/customer_browse.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "contacts/customer_actions.h"
#include "contacts/customer_browse_window.h"
#include "contacts/customer_tabs.h"
#include "exchange/export_file.h"
#include "patterns/browse_pattern.h"
#include "patterns/form_bindings.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/text.h"
#include "platform/ui/batch_run.h"
#include "platform/ui/file_choice.h"

namespace vx::contacts {

namespace {

class CustomerBrowse : public QObject {
public:
    CustomerBrowse(patterns::ProcedureEnv& env, ui::Call& call, ui::Window* window)
        : QObject(window), m_env(env), m_window(window) {
        // Found once: the highlight tells every change, and each shows the phone.
        m_phone = window->control<QLabel>("?CON:TP1");
        patterns::BrowseSettings s;
        s.procedure = "BrwCust";
        s.form = env.named("UpdCustomer");
        m_browse = new patterns::BrowsePattern(call, window, env.data.contacts(), env.errors,
                                               std::move(s));
        for (const CustomerTab& tab : customerTabs())
            m_browse->addOrder(customerOrder(tab, [this] { return m_curSales; }));
        const auto orders = tabOrder();
        for (int tab = 0; tab < int(orders.size()); ++tab)
            m_browse->mapTab(tab, orders[size_t(tab)]);
        m_browse->setLoaded([this] { fromBuffer(); });
        connect(&m_browse->list(), &ui::BrowseList::currentChanged, this,
                [this] { fromHighlighted(); });
        wire();
        m_browse->open();
    }

    ~CustomerBrowse() override { stopPurge(); }

private:
    void wire() {
        auto on = [this](const char* label, auto action) {
            if (auto* b = m_window->control<QPushButton>(label))
                connect(b, &QPushButton::clicked, this, action);
        };
        on("?BUTTON6", [this] { loadAndCall("PrintRecord"); });
        on("?BUTTON8", [this] { call("PrintHOTList", false); });
        on("?BUTTON9", [this] { setHot(true); });
        on("?BUTTON10", [this] { setHot(false); });
        on("?BUTTON12", [this] { purge(); });
        on("?BUTTON13", [this] { billing(); });
        on("?BUTTON11", [this] { loadAndCall("PrintEnvelope"); });
        on("?CALLLIST:5", [this] { callList("CallListHot"); });
        on("?CALLLIST:6", [this] { callList("CallList"); });
        on("?EXPORT", [this] { exportTab(); });
        // "?BUTTON7" (Duplicate Record) has no action.
        showSwitched();
        if (m_env.options)
            connect(m_env.options, &patterns::OfficeSettings::changed, this,
                    [this] { showSwitched(); });
        if (auto* days = m_window->control<QLineEdit>("?RCLDAYS")) {
            days->setText(
                QString::fromStdString(daysPicture().format(runtime::Value(m_rclDays))).trimmed());
            connect(days, &QLineEdit::editingFinished, this, [this] { readDays(); });
        }
        m_window->installEventFilter(this);
    }

    // The buttons of work the office switches on: shown while their switch is on,
    // hidden (as delivered) otherwise.
    void showSwitched() {
        using patterns::OfficeSwitch;
        const auto show = [this](const char* label, OfficeSwitch s) {
            if (auto* b = m_window->control<QPushButton>(label))
                b->setVisible(m_env.options && m_env.options->on(s));
        };
        show("?BUTTON13", OfficeSwitch::Billing);
        show("?BUTTON11", OfficeSwitch::Envelope);
    }

    static const runtime::Picture& daysPicture() {
        static const runtime::Picture p = runtime::Picture::literal("@n-4.0");
        return p;
    }

    // CURPHONE and CURSALES from the highlighted row (kept while the list is empty).
    void fromHighlighted() {
        if (const storage::Record* r = m_browse->list().currentRecord()) {
            m_curPhone = runtime::cutText(r->text(data::con::TP1), 80);
            m_curSales = curSales(r->text(data::con::USER1));
        }
        display();
    }
    void fromBuffer() {
        const data::RecordBuffer& b = m_env.data.contacts().buffer;
        m_curPhone = runtime::cutText(b.text(data::con::TP1), 80);
        m_curSales = curSales(b.text(data::con::USER1));
        display();
    }
    void display() {
        static const runtime::Picture phone = runtime::Picture::literal("@p(###) ###-####pb");
        if (QLabel* l = m_phone) {
            const QString text = QString::fromStdString(phone.format(runtime::Value(m_curPhone)));
            if (l->text() != text) l->setText(text);
        }
    }

    void refresh() {
        m_browse->refresh();
        fromHighlighted();
    }

    // Calls `name` on this thread; `refreshAfter` re-reads the list when it returns.
    void call(patterns::ProcedureName name, bool refreshAfter) {
        ui::Procedure p = m_env.named(name);
        if (!p) {
            if (refreshAfter) refresh();
            return;
        }
        QPointer<CustomerBrowse> self(this);
        const bool called = m_browse->call().call(std::move(p), [self, refreshAfter](ui::Response) {
            if (self && refreshAfter) self->refresh();
        });
        if (!called && refreshAfter) refresh();
    }
    // The buttons that print the highlighted contact; with none there is nobody to
    // print, so nothing is called.
    void loadAndCall(patterns::ProcedureName name) {
        if (!m_browse->loadHighlighted()) return;
        call(name, true);
    }
    // The work log opens on an empty list too, as the frame's item opens it: the Contacts
    // buffer then keeps the contact some window loaded last, which its Insert bills.
    void billing() {
        if (m_browse->list().currentRecord() && !m_browse->loadHighlighted()) return;
        call("BrwWrk", true);
    }

    // The call list from the highlighted contact on (ReqView tells it so); the list is
    // read again when it returns, as its writes may have moved contacts.
    void callList(patterns::ProcedureName name) {
        ui::Procedure p = m_env.named(name);
        if (!p) return;
        if (!m_browse->loadHighlighted()) m_env.data.contacts().buffer.clear();
        ui::LogicalThread& thread = m_browse->call().thread();
        thread.setRequest(ui::ReqView);
        QPointer<CustomerBrowse> self(this);
        if (!m_browse->call().call(std::move(p), [self](ui::Response) {
                if (self) self->refresh();
            }))
            thread.setRequest(0);
    }

    // CURPHONE as the highlighted contact has it now, loaded as for the other buttons;
    // with no contact highlighted there is no phone to look up and nothing is written.
    void setHot(bool hot) {
        if (!m_browse->loadHighlighted()) return;
        setHotCategory(m_env.data, runtime::cutText(m_curPhone, 15), hot);
        readDays();  // the window's entries into their variables
        display();
    }

    // RCLDAYS from its entry: "@n-4.0", three signed digits. False (entry marked, focus
    // on it) for anything else; the variable keeps its last good value.
    bool readDays() {
        auto* days = m_window->control<QLineEdit>("?RCLDAYS");
        if (!days) return true;
        const runtime::ParseResult r =
            daysPicture().parse(days->text().toStdString(), runtime::NumberLimit::decimal(3, 0));
        if (!r) {
            patterns::markRefused(days, true, QString::fromStdString(r.message));
            return false;
        }
        m_rclDays = int(r.value->decimal().units());
        patterns::markRefused(days, false, {});
        return true;
    }

    // The tab's view as the list reads it now, memos included; the file is chosen after.
    void exportTab() {
        const int order = m_browse->currentOrder();
        if (order < 0 || order >= int(customerTabs().size())) return;
        storage::ViewSpec viewSpec = patterns::listViewSpec(
            customerOrder(customerTabs()[size_t(order)], [this] { return m_curSales; }));
        viewSpec.withMemos = true;
        ui::chooseFile(
            m_window, m_env.errors, ui::FileChoice::Save, "Export the contacts",
            {"CSV files (*.csv)", "vCard files (*.vcf)"},
            [self = QPointer(this), viewSpec](const QString& path, const QString& filter) {
                if (!self) return;
                const std::string file = path.toStdString();
                const exchange::ExportFormat format =
                    exchange::exportFormatChosen(file, filter.toStdString());
                // On this thread, under its progress window, as a report is.
                self->m_browse->call().call(exchange::exportProcedure(
                    self->m_env, data::FileId::Contacts, viewSpec, file, format));
            });
    }

    void purge() {
        if (m_purge) return;  // one purge at a time
        if (!readDays()) {
            if (auto* days = m_window->control<QLineEdit>("?RCLDAYS")) {
                days->setFocus();
                days->selectAll();
            }
            return;
        }
        m_browse->loadHighlighted();
        m_purge = std::make_unique<RecallPurge>(m_env.data, m_env.clock.today(), m_rclDays);
        m_run.start(kPurgePause, [this] {
            if (!m_purge || !m_purge->step(kPurgeBatch, kPurgeSlice)) stopPurge();
        });
    }
    void stopPurge() {
        if (!m_purge) return;
        m_purge.reset();
        m_run.stop();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Installed after the pattern's, so this runs first: the purge's view goes before
        // the file is closed.
        if (watched == m_window && event->type() == QEvent::Close) stopPurge();
        return false;
    }

    patterns::ProcedureEnv& m_env;
    QPointer<ui::Window> m_window;
    patterns::BrowsePattern* m_browse = nullptr;
    int m_rclDays = 0;
    std::string m_curPhone;    // CURPHONE
    std::string m_curSales;    // CURSALES
    QPointer<QLabel> m_phone;  // ?CON:TP1
    std::unique_ptr<RecallPurge> m_purge;
    ui::BatchRun m_run;
};

}  // namespace

ui::Procedure brwCust(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        ui::Window* window = env.builder.build(brwCustWindow());
        new CustomerBrowse(env, call, window);
    };
}

}  // namespace vx::contacts
