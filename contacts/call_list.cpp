#include "contacts/call_list.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <vector>

#include "contacts/call_list_window.h"
#include "patterns/form_bindings.h"
#include "platform/runtime/picture.h"

namespace vx::contacts {

namespace {

class CallListWindow : public QObject {
public:
    CallListWindow(patterns::ProcedureEnv& env, ui::Call& call, ui::Window* window, CallList list,
                   storage::Position start)
        : QObject(window),
          m_env(env),
          m_call(call),
          m_window(window),
          m_queue(env.data, [&env] { return env.clock.today(); }),
          m_bindings(env.data.contacts().buffer, {}) {
        m_bindings.bind(*window, true);
        for (const char* label :
             {"?CALLED", "?RECALL", "?ADDNOTE", "?OPEN", "?NEXT", "?PREVIOUS", "?SKIP"})
            if (QWidget* w = m_window->control(label)) m_actions.push_back(w);
        m_position = m_window->control<QLabel>("?POSITION");
        m_place = m_window->control<QLabel>("?PLACE");
        wire();
        if (auto* hot = m_window->control<QCheckBox>("?HOTLIST"))
            hot->setChecked(list == CallList::Hot);
        m_env.data.contacts().rm.open();
        // Another station's write: the contact shown is read again, and says whether it
        // was marked called there meanwhile.
        m_queue.setChangedElsewhere([this] {
            if (!m_call.hasCallee()) show();
            keepCounting();
        });
        m_queue.start(list, start);
        show();
        countSoon();
    }
    ~CallListWindow() override { m_env.data.contacts().rm.close(); }

private:
    void wire() {
        auto on = [this](const char* label, auto action) {
            if (auto* b = m_window->control<QPushButton>(label))
                connect(b, &QPushButton::clicked, this, action);
        };
        on("?CALLED", [this] { afterWrite(m_queue.called()); });
        on("?RECALL", [this] {
            if (auto days = readDays()) afterWrite(m_queue.recallIn(*days));
        });
        on("?ADDNOTE", [this] { addNote(); });
        on("?NEXT", [this] { step(m_queue.next(), true); });
        on("?PREVIOUS", [this] { step(m_queue.previous(), false); });
        on("?SKIP", [this] { step(m_queue.skip(), true); });
        on("?OPEN", [this] { open(); });
        on("?CLOSE", [this] { m_window->close(); });
        if (auto* hot = m_window->control<QCheckBox>("?HOTLIST"))
            connect(hot, &QCheckBox::toggled, this, [this](bool on) {
                m_queue.start(on ? CallList::Hot : CallList::Due);
                show();
                countSoon();
            });
        if (auto* days = m_window->control<QLineEdit>("?DAYS"))
            days->setText(QString::number(m_queue.recallDays()));
    }

    // The same picture as the ?DAYS entry in the window definition; a change to one needs the same
    // change in the other.
    static const runtime::Picture& daysPicture() {
        static const runtime::Picture p = runtime::Picture::literal("@n3");
        return p;
    }
    // "Recall in N days": N from its entry, 0 to 999; refused (marked) otherwise.
    std::optional<int> readDays() {
        auto* days = m_window->control<QLineEdit>("?DAYS");
        // A window without the entry falls back to the queue's own number of days.
        if (!days) return m_queue.recallDays();
        const runtime::ParseResult r =
            daysPicture().parse(days->text().toStdString(), runtime::NumberLimit::decimal(3, 0));
        if (!r) {
            patterns::markRefused(days, true, QString::fromStdString(r.message));
            days->setFocus();
            return std::nullopt;
        }
        patterns::markRefused(days, false, {});
        // With no decimal places the units are the number itself: 30 typed gives 30 days.
        return int(r.value->decimal().units());
    }

    void addNote() {
        auto* note = m_window->control<QLineEdit>("?NOTE");
        if (!note) return;
        // The typed note is cleared only once it has been appended; after another outcome it stays
        // in the entry.
        if (m_queue.appendNote(note->text().toStdString()) == NoteOutcome::Appended) note->clear();
        show();
    }

    void afterWrite(data::Outcome) { show(); }
    // The list is counted once the window shows its first contact, so that it opens at
    // once on any size of file; the steps then keep the place without counting.
    // It goes a step a tick of a timer: at 1,000,000 contacts it takes seconds, in steps
    // of a few tens of milliseconds.
    void countSoon() {
        m_queue.recount();
        if (!m_counter) {
            m_counter = new QTimer(this);
            m_counter->setInterval(0);
            connect(m_counter, &QTimer::timeout, this, [this] {
                if (m_queue.countStep()) return;
                m_counter->stop();
                showPlace();
            });
        }
        m_counter->start();
    }
    // A write (here, or another station's) begins the count again.
    void keepCounting() {
        if (m_queue.counting() && m_counter && !m_counter->isActive()) m_counter->start();
    }
    void showPlace() {
        // What was shown stays until the count under way has ended.
        if (!m_place || m_queue.counting()) return;
        const std::optional<std::int64_t> at = m_queue.place(), of = m_queue.count();
        QString text;
        if (of && at && m_queue.hasCurrent())
            text = QStringLiteral("%1 of %2").arg(*at).arg(*of);
        else if (of && m_queue.hasCurrent())
            text = QStringLiteral("%1 in the list").arg(*of);
        m_place->setText(text);
    }
    // A step that found no contact beyond says so, rather than leaving the user pressing
    // a button that does nothing.
    void step(bool moved, bool forward) {
        show();
        if (!moved && m_queue.hasCurrent() && m_position)
            m_position->setText(forward ? "The end of the list: no contact after this one"
                                        : "The start of the list: no contact before this one");
    }

    void open() {
        ui::Procedure form = m_env.named("UpdCustomer");
        if (!form || !m_queue.hasCurrent()) return;
        auto& c = m_env.data.contacts();
        // The buffer is shared and may hold another record by now, so the contact is read again by
        // its position. If that fails, the form is not opened.
        if (c.fm.reget(m_queue.current().position) != data::Outcome::Ok) return;
        // The called form takes its request from the thread, so it is set just before the call and
        // reset to 0 when the call does not start.
        m_call.thread().setRequest(ui::ReqChange);
        // The window may be gone when the form answers; the guarded pointer is then null and the
        // handler returns at once.
        QPointer<CallListWindow> self(this);
        if (!m_call.call(std::move(form), [self](ui::Response) {
                if (!self) return;
                // The form may have changed the contact, so the queue reads it again before it is
                // shown.
                self->m_queue.reread();
                self->show();
            }))
            m_call.thread().setRequest(0);
    }

    // The current contact into the buffer and every bound control; the buttons that
    // work on a contact are off while there is none.
    void show() {
        auto& b = m_env.data.contacts().buffer;
        if (m_queue.hasCurrent())
            b.record() = m_queue.current();
        else
            b.clear();
        // A label takes a text only when it changed and the remarks are laid out when
        // painted: a step costs what changed, and nothing is laid out twice.
        for (auto& e : m_bindings.entries()) m_bindings.show(e);
        const bool any = m_queue.hasCurrent();
        for (QWidget* w : m_actions)
            if (w) w->setEnabled(any);
        keepCounting();
        showPlace();
        if (QLabel* pos = m_position)
            pos->setText(any ? elsewhereNotice()
                             : QString(m_queue.list() == CallList::Hot
                                           ? "No contact on the HOT list"
                                           : "No contact due for a call"));
    }

    // What other stations did to the list that this one should know before calling.
    QString elsewhereNotice() const {
        if (m_queue.currentCalledElsewhere())
            return QStringLiteral("Marked called today at another station");
        const auto& passed = m_queue.passedOver();
        if (passed.empty()) return {};
        QStringList names;
        for (const storage::Record& r : passed) {
            const std::string& contact = r.text(data::con::CONTACT);
            names << QString::fromStdString(contact.empty() ? r.text(data::con::COMPANY) : contact);
        }
        return QStringLiteral("Passed over, called today at another station: %1")
            .arg(names.join(QStringLiteral(", ")));
    }

    patterns::ProcedureEnv& m_env;
    ui::Call& m_call;
    QPointer<ui::Window> m_window;
    CallQueue m_queue;
    patterns::FormBindings m_bindings;
    // Found once: each step shows a contact, and finding a control by label walks them all.
    std::vector<QPointer<QWidget>> m_actions;
    QPointer<QLabel> m_position;
    QPointer<QLabel> m_place;
    QTimer* m_counter = nullptr;  // the count's steps
};

}  // namespace

ui::Procedure callList(patterns::ProcedureEnv& env, CallList list) {
    return [&env, list](ui::Call& call) {
        // The browse's tabs hand over their highlighted contact in the buffer.
        const bool fromBrowse = ui::takeRequest(call.thread()) == ui::ReqView;
        // Read before the window object is made, because its first show() overwrites the buffer. A
        // position of 0 means no starting contact.
        const storage::Position start = fromBrowse ? env.data.contacts().buffer.position() : 0;
        env.errors.setProcedure(list == CallList::Hot ? "CallListHot" : "CallList");
        ui::Window* window = env.builder.build(callListWindow());
        new CallListWindow(env, call, window, list, start);
        call.open(window);
    };
}

}  // namespace vx::contacts
