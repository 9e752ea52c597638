// ImportLeads binds its window to LeadImport (lead_import.h). A pass runs in
// timer-driven batches under a wait cursor, so this window and every other window of
// the frame stay painted; after each batch the window shows the lead last read and how
// far the pass has come. Start takes no second press while a pass runs; after a
// complete pass it runs the whole import again (leads already in Contacts are left
// out), after a stopped pass it goes on where it stopped.
//
// The window has no close box. Escape closes it when no pass is running; closing the
// frame closes it at any time, between two batches (each batch is committed whole).

#include "transfer/lead_import_window.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "data/data_messages.h"
#include "patterns/window_controls.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/text.h"
#include "platform/ui/batch_run.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window.h"
#include "platform/ui/window_builder.h"
#include "platform/ui/window_host.h"
#include "transfer/lead_import.h"

namespace vx::transfer {

ui::WindowDefinition importLeadsWindow() {
    using namespace patterns;
    return window("ImportLeads", "Import Leads")
        .size(222, 121)
        .fixedSize()
        .controls({
            display("?LEA:PID", "@s15", "LEA:PID").at(74, 10).centred(),
            display("?LEA:CONTACT", "@S30", "LEA:CONTACT").at(44, 23).centred(),
            display("?LEA:COMPANY", "@S30", "LEA:COMPANY").at(44, 36).centred(),
            button("?OKBUTTON", "Start").at(77, 59, 57, 31).defaultButton(),
            button("?CANCELBUTTON", "Cancel").at(179, 84, 36, 14).hidden(),
            display("?MESS", "@s88", "MESS").at(5, 107, 209, 10),
        });
}

namespace {

// Lines of the list of leads not added; a repeated import of a large file would
// otherwise fill the screen with leads that are simply there already.
constexpr size_t kListedLeads = 30;

// The leads a pass left out, one line each with its reason, those refused first.
std::string notAddedText(const std::vector<LeadImport::NotAdded>& leads) {
    std::string text = leads.size() == 1 ? std::string("1 lead was not added:")
                                         : std::to_string(leads.size()) + " leads were not added:";
    size_t listed = 0;
    for (bool refused : {true, false})
        for (const LeadImport::NotAdded& n : leads) {
            if (n.alreadyThere == refused) continue;
            if (++listed > kListedLeads) continue;
            text += "\n" +
                    (n.pid > 0 ? "Lead " + std::to_string(n.pid)
                               : std::string("Lead without a number")) +
                    " (" + n.contact + ", " + n.company + "): " +
                    (!n.alreadyThere ? n.reason
                     : n.pid > 0     ? std::string("a contact has its number already")
                                 : std::string("a contact with the same content is there already"));
        }
    if (listed > kListedLeads)
        text += "\n... and " + std::to_string(leads.size() - kListedLeads) + " more.";
    return text;
}

class ImportLeadsBinding : public QObject {
public:
    ImportLeadsBinding(patterns::ProcedureEnv& env, ui::Call& call, ui::Window* window)
        : QObject(window),
          m_env(env),
          m_call(call),
          m_window(window),
          m_import(std::make_unique<LeadImport>(env.data, env.clock.today())) {
        m_env.data.contacts().rm.open();
        m_env.data.leads().rm.open();
        if (auto* ok = m_window->control<QPushButton>("?OKBUTTON"))
            connect(ok, &QPushButton::clicked, this, [this] { start(); });
        // "?CANCELBUTTON" is hidden and has no action.
        if (auto* mess = m_window->control<QLabel>("?MESS")) {
            QPalette p = mess->palette();
            p.setColor(QPalette::WindowText, Qt::red);
            mess->setPalette(p);
        }
        // Before the call's own filter is installed, so that the thread manager sees a
        // close first.
        m_window->installEventFilter(this);
        showLead();
        setMess(kLeadsRequired);
    }
    ~ImportLeadsBinding() override { end(); }

    // The window has neither a system menu nor a close box (its frame exists only once
    // the call has shown it).
    void dropCloseBox() {
        QWidget* frame = m_call.manager().host().frameOf(m_window);
        if (!frame) return;
        const bool shown = frame->isVisible();
        Qt::WindowFlags flags =
            frame->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        flags &=
            ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
        frame->setWindowFlags(flags);
        if (shown) {
            frame->show();
            m_call.manager().host().activate(m_window);
        }
    }

private:
    void start() {
        if (m_run.running() || !m_import) return;  // a pass is running
        if (!m_import->begin()) return;            // the message has told why; nothing was added
        if (auto* b = m_window->control<QPushButton>("?OKBUTTON")) b->setEnabled(false);
        showProgress();
        m_run.start(kImportPause, [this] {
            const bool more = m_import->step(kImportSlice);
            showLead();
            if (more)
                showProgress();
            else
                finish();
        });
    }

    // The pass is complete or stopped.
    void finish() {
        m_run.stop();
        if (auto* b = m_window->control<QPushButton>("?OKBUTTON")) {
            b->setEnabled(true);
            b->setFocus();
        }
        if (m_import->state() == LeadImport::State::Complete) {
            setMess(kProcessComplete);
            // Leads left out are told, not passed over in silence.
            if (!m_import->notAdded().empty())
                m_env.errors.show("Import Leads", notAddedText(m_import->notAdded()),
                                  runtime::MessageKind::Notice, {});
        } else {
            setMess("Stopped after " + std::to_string(m_import->added()) + " of " +
                    std::to_string(m_import->total()) + " leads: press Start to go on");
        }
    }

    // Closing: the import's read goes before the files are closed.
    void end() {
        if (m_ended) return;
        m_ended = true;
        m_run.stop();
        m_import.reset();
        m_env.data.leads().rm.close();
        m_env.data.contacts().rm.close();
        m_env.errors.setProcedure({});
    }

    void showProgress() {
        setMess(std::to_string(m_import->added()) + " of " + std::to_string(m_import->total()) +
                " leads imported");
    }

    // The lead in the Leads record buffer; nothing before one has been read.
    void showLead() {
        const data::RecordBuffer& lead = m_env.data.leads().buffer;
        for (const char* label : {"?LEA:PID", "?LEA:CONTACT", "?LEA:COMPANY"}) {
            auto* l = m_window->control<QLabel>(label);
            const ui::ControlDef* def = m_window->definition().control(label);
            if (!l || !def) continue;
            std::string text;
            if (lead.position() != 0) {
                const auto picture = runtime::Picture::fromText(def->picture.toStdString());
                const std::string value = lead.text(def->binding.toStdString());
                text = runtime::trimRight(picture ? picture->format(runtime::Value(value)) : value);
            }
            const QString shown = QString::fromStdString(text);
            if (l->text() != shown) l->setText(shown);
        }
    }

    // MESS, 88 characters.
    void setMess(const std::string& text) {
        if (auto* l = m_window->control<QLabel>("?MESS"))
            l->setText(QString::fromStdString(runtime::cutText(text, 88)));
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window) return false;
        if (event->type() == QEvent::Close) {
            end();
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !m_run.running()) {
            m_call.manager().host().close(m_window);
            return true;
        }
        return false;
    }

    patterns::ProcedureEnv& m_env;
    ui::Call& m_call;
    QPointer<ui::Window> m_window;
    std::unique_ptr<LeadImport> m_import;
    ui::BatchRun m_run;
    bool m_ended = false;
};

}  // namespace

ui::Procedure importLeads(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        env.errors.setProcedure("ImportLeads");
        ui::takeRequest(call.thread());
        ui::Window* window = env.builder.build(importLeadsWindow());
        auto* binding = new ImportLeadsBinding(env, call, window);
        ui::markTopLevel(window);  // an ordinary window centred on the screen
        call.open(window);
        binding->dropCloseBox();
    };
}

}  // namespace vx::transfer
