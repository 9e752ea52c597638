#include "patterns/form_pattern.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <charconv>

#include "data/data_messages.h"
#include "patterns/form_watch.h"
#include "platform/ui/history_key.h"
#include "platform/ui/save_question.h"

namespace vx::patterns {

namespace {
void closeAll(data::DataFiles::Set& file, const std::vector<data::RelationManager*>& others) {
    for (auto it = others.rbegin(); it != others.rend(); ++it) (*it)->close();
    file.rm.close();
}
}  // namespace

void FormPattern::runForm(ui::Call& call, data::DataFiles::Set& file, runtime::ErrorManager& errors,
                          FormHistory& history, const ui::WindowBuilder& builder,
                          const ui::WindowDefinition& definition, FormSettings settings) {
    errors.setProcedure(settings.procedure);
    ui::Request request = ui::takeRequest(call.thread());
    file.rm.open();
    for (data::RelationManager* rm : settings.alsoOpen) rm->open();

    if (request == ui::ReqDelete) {
        file.rm.beginChange();
        const bool deleted = file.rm.remove(true) == data::Outcome::Ok;
        call.answer(deleted ? ui::RespCompleted : ui::RespCancelled);
        closeAll(file, settings.alsoOpen);
        errors.setProcedure({});
        return;
    }
    if (request != ui::ReqInsert && request != ui::ReqChange) request = ui::ReqView;

    ui::Window* window = builder.build(definition);
    auto* form = new FormPattern(call, window, file, errors, history, std::move(settings), request);
    form->setUp();
    // Before the call's filter: the thread manager then sees a close only once the form
    // has let it through.
    window->installEventFilter(form);
    call.open(window);
    form->focusFirst();
}

FormPattern::FormPattern(ui::Call& call, ui::Window* window, data::DataFiles::Set& file,
                         runtime::ErrorManager& errors, FormHistory& history, FormSettings settings,
                         ui::Request request)
    : QObject(window),
      m_call(call),
      m_window(window),
      m_file(file),
      m_errors(errors),
      m_history(history),
      m_settings(std::move(settings)),
      m_request(request),
      m_bindings(file.buffer, m_settings.locals) {}

FormPattern::~FormPattern() { end(); }

void FormPattern::end() {
    if (m_ended) return;
    m_ended = true;
    if (m_draftTimer) m_draftTimer->stop();
    // The form ended as the user chose: nothing of it is to be offered back.
    if (m_settings.drafts && m_draft.id != 0) m_settings.drafts->remove(m_draft.id);
    m_draft.id = 0;
    // Whatever closed the form, a number reserved for an insert that was not completed
    // goes back.
    if (m_request == ui::ReqInsert && m_answer != ui::RespCompleted)
        m_file.fm.cancelReservation(m_working.record);
    closeAll(m_file, m_settings.alsoOpen);
    m_errors.setProcedure({});
}

void FormPattern::setUp() {
    auto* history = new ui::HistoryKey([this](QWidget* c) { recall(c); }, this);
    m_bindings.bind(*m_window, m_request == ui::ReqView);
    std::vector<Entry>& entries = m_bindings.entries();
    for (size_t index = 0; index < entries.size(); ++index) {
        const Entry& e = entries[index];
        if (auto* edit = qobject_cast<QLineEdit*>(e.widget.data()))
            connect(edit, &QLineEdit::editingFinished, this, [this, index] {
                if (m_closing) return;
                Entry& entry = m_bindings.entries()[index];
                if (m_request == ui::ReqView && entry.local < 0) return;
                load();
                // What the user typed is shown through its picture as soon as it is taken
                // ("4155551234" as "(415) 555-1234"); an untouched entry keeps its text.
                const bool typed = m_bindings.edited(entry);
                if (accept(entry) && typed) m_bindings.show(entry);
                keep();
                displayOthers();
            });
        for (const QString& label : m_settings.history)
            if (label == e.label && e.field >= 0) history->enable(e.widget);
    }

    switch (m_request) {
        case ui::ReqInsert:
            if (m_settings.prime) m_settings.prime();
            m_window->setWindowTitle(m_settings.insertCaption);
            break;
        case ui::ReqChange:
            m_file.rm.beginChange();
            m_window->setWindowTitle(m_settings.changeCaption);
            break;
        default:
            m_window->setWindowTitle(m_settings.viewCaption);
            break;
    }
    std::optional<storage::Draft> draft;
    if (m_settings.drafts && (m_request == ui::ReqInsert || m_request == ui::ReqChange))
        draft = m_settings.drafts->takePending(m_settings.procedure);
    if (draft && m_request == ui::ReqChange &&
        draft->record.values.size() == m_file.buffer.record().values.size() &&
        draft->record.position == m_file.buffer.position()) {
        // The record as the draft's form read it, so that a change another station made
        // since is met at OK.
        m_file.buffer.restore({&m_file.buffer.def(), draft->record});
        m_file.rm.beginChange();
    }
    m_remembered = m_file.buffer.snapshot();
    m_working = m_remembered;
    if (m_request != ui::ReqInsert)
        m_watch = new FormWatch(this, m_window, m_file, m_remembered.record, [this](int field) {
            for (const Entry& e : m_bindings.entries())
                if (e.field == field) return e.name;
            return QString();
        });
    display();
    setUpDraft();
    if (draft) applyDraft(*draft);

    if (auto* ok = m_window->control<QPushButton>(m_settings.ok))
        connect(ok, &QPushButton::clicked, this, [this] {
            if (m_request == ui::ReqView) {
                // The screen goes into the record buffer; nothing is written.
                copyEntries();
                m_closing = true;
                answer(ui::RespCancelled);
                m_window->close();
                return;
            }
            complete();
        });
    if (auto* cancel = m_window->control<QPushButton>(m_settings.cancel)) {
        connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(); });
        m_window->setEscapeButton(cancel);  // Escape leaves as Cancel does, asking to save
    }
    for (const FormButton& b : m_settings.buttons) {
        auto* button = m_window->control<QPushButton>(b.label);
        if (!button || !b.action) continue;
        connect(button, &QPushButton::clicked, this, [this, action = b.action] {
            if (m_closing || m_call.hasCallee()) return;
            if (Entry* refused = copyAll()) {
                tellRefused(*refused);
                return;
            }
            action(*this);
            // A callee on this thread redraws when it ends.
            if (!m_call.hasCallee()) {
                keep();
                display();
            }
        });
    }
    if (m_settings.opened) {
        load();
        m_settings.opened(*this);
        keep();
    }
    displayOthers();
}

void FormPattern::answer(ui::Response r) {
    m_answer = r;
    m_call.answer(r);
}

void FormPattern::load() { m_file.buffer.restore(m_working); }

void FormPattern::keep() { m_working = m_file.buffer.snapshot(); }

void FormPattern::display() {
    load();
    showBuffer();
}

void FormPattern::showBuffer() {
    // What is typed and not yet in the record (a memo, a refused entry) stays typed.
    for (Entry& e : m_bindings.entries())
        if (!m_bindings.edited(e)) m_bindings.show(e);
    if (m_settings.displayed) m_settings.displayed(*this);
}

void FormPattern::displayOthers() {
    load();
    for (Entry& e : m_bindings.entries())
        if (!e.input()) m_bindings.show(e);
    if (m_settings.displayed) m_settings.displayed(*this);
}

bool FormPattern::copyEntries() { return copyAll() == nullptr; }

FormPattern::Entry* FormPattern::copyAll() {
    load();
    Entry* refused = nullptr;
    for (Entry& e : m_bindings.entries()) {
        // Read-only under ReqView: the screen already is the record.
        if (m_request == ui::ReqView && e.local < 0) continue;
        if (!m_bindings.store(e) && !refused) {
            refused = &e;
            if (e.widget) e.widget->setFocus();
        }
    }
    keep();
    return refused;
}

void FormPattern::tellRefused(Entry& entry) {
    if (!entry.widget) return;
    entry.widget->setFocus();
    auto* edit = qobject_cast<QLineEdit*>(entry.widget.data());
    std::string text = "The entry \"" + entry.name.toStdString() + "\"";
    if (edit)
        text += " cannot take \"" + edit->text().toStdString() + "\"";
    else
        text += " cannot take what is typed";
    const QString reason = entry.widget->toolTip();
    if (!reason.isEmpty()) text += ": " + reason.toStdString();
    text += ". Correct it, or leave the form with Cancel.";
    m_errors.show("Entry Refused", text, runtime::MessageKind::Notice);
    if (edit) edit->selectAll();
}

void FormPattern::edit(const std::function<void()>& change) {
    load();
    change();
    keep();
    displayOthers();
}

runtime::Decimal FormPattern::local(const QString& binding) const {
    return m_bindings.local(binding);
}

void FormPattern::callOnThisThread(ui::Procedure callee) {
    keep();
    if (!callee) {
        display();
        return;
    }
    QPointer<FormPattern> self(this);
    m_call.call(std::move(callee), [self](ui::Response) {
        if (self) self->display();
    });
}

bool FormPattern::accept(Entry& entry) {
    if (!entry.input()) return true;
    if (!m_bindings.store(entry)) return false;
    if (m_settings.accepted && !m_settings.accepted(entry.label)) return false;
    return true;
}

void FormPattern::recall(QWidget* control) {
    if (m_request == ui::ReqView) return;
    for (Entry& e : m_bindings.entries()) {
        if (e.widget != control || e.field < 0) continue;
        load();
        if (const auto* copy = m_history.find(m_settings.procedure)) {
            data::RecordBuffer from(m_file.buffer.def());
            from.restore(*copy);
            data::assign(m_file.buffer, e.field, from, e.field);
        } else {
            m_file.buffer.setText(e.field, "");  // a blank history copy
        }
        keep();
        // Every control of that field shows it; the others keep what is typed in them.
        const int field = e.field;
        for (Entry& other : m_bindings.entries())
            if (other.field == field) m_bindings.show(other);
        displayOthers();
        return;
    }
}

void FormPattern::focusFirst() {
    for (Entry& e : m_bindings.entries())
        if (auto* edit = qobject_cast<QLineEdit*>(e.widget.data()); edit && edit->isEnabled()) {
            edit->setFocus();
            // Selected with the cursor at the start, so a long text shows its beginning.
            edit->setSelection(int(edit->text().size()), -int(edit->text().size()));
            return;
        }
}

bool FormPattern::complete() {
    if (!write()) return false;
    m_closing = true;
    m_window->close();
    return true;
}

bool FormPattern::write() {
    if (m_request == ui::ReqView) return false;
    load();
    struct Keep {
        FormPattern* form;
        ~Keep() { form->keep(); }
    } keepAfter{this};
    for (Entry& e : m_bindings.entries()) {
        if (!e.input()) continue;
        // A refused entry stops OK where it is, and says so: its old value is never
        // saved in its place.
        if (!m_bindings.store(e)) {
            tellRefused(e);
            return false;
        }
        if (m_settings.accepted && !m_settings.accepted(e.label)) {
            if (e.widget) e.widget->setFocus();
            return false;
        }
    }
    m_history.store(m_settings.procedure, m_file.buffer.snapshot());
    if (m_request == ui::ReqChange) {
        // The relation manager compares links against the record as read; another form
        // of the same file may have begun a change since, so tell it again.
        const auto edited = m_file.buffer.snapshot();
        m_file.buffer.restore(m_remembered);
        m_file.rm.beginChange();
        m_file.buffer.restore(edited);
    }
    const data::Outcome o = m_request == ui::ReqInsert
                                ? m_file.fm.insert()
                                : m_file.rm.update(data::ChangedText::FromRecallForm);
    if (o == data::Outcome::Ok) {
        answer(ui::RespCompleted);
        return true;
    }
    if (o == data::Outcome::Changed) {
        // The buffer holds the other station's version: show it, and count it as what
        // was read, so that a change from here on is measured against it.
        m_file.rm.beginChange();
        m_remembered = m_file.buffer.snapshot();
        if (m_watch) m_watch->setRead(m_remembered.record);
        keep();
        display();
    }
    focusFirst();
    return false;
}

bool FormPattern::changed() {
    load();
    bool refused = false;
    for (Entry& e : m_bindings.entries())
        if (e.local < 0 && !m_bindings.store(e))
            refused = true;  // unreadable input is a change too
    keep();
    return refused || !m_file.buffer.sameValues(m_remembered);
}

void FormPattern::cancel() {
    if (m_window) m_window->close();
}

// Decides a close that was not decided by OK: true lets the window close.
bool FormPattern::closeRequested() {
    if (m_request == ui::ReqView || !changed()) {
        answer(ui::RespCancelled);
        return true;
    }
    switch (ui::askToSave(m_errors)) {
        case ui::SaveChoice::Save:
            // Inside the close already: a second close() would be ignored.
            return write();
        case ui::SaveChoice::Discard:
            m_working = m_remembered;  // nothing of the edit stays behind
            load();
            answer(ui::RespCancelled);
            return true;
        case ui::SaveChoice::KeepEditing:
            focusFirst();
            return false;
    }
    return false;
}

void FormPattern::setUpDraft() {
    if (!m_settings.drafts || !m_settings.drafts->on()) return;
    if (m_request != ui::ReqInsert && m_request != ui::ReqChange) return;
    m_draftTimer = new QTimer(this);
    m_draftTimer->setSingleShot(true);
    m_draftTimer->setInterval(kDraftDelay);
    connect(m_draftTimer, &QTimer::timeout, this, [this] { saveDraft(); });
    for (const Entry& e : m_bindings.entries()) {
        if (e.field < 0 || !e.input()) continue;
        if (auto* edit = qobject_cast<QLineEdit*>(e.widget.data()))
            connect(edit, &QLineEdit::textEdited, this, [this] { noteChange(); });
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(e.widget.data()))
            connect(memo, &QPlainTextEdit::textChanged, this, [this] { noteChange(); });
    }
    for (const auto& [label, field] : m_settings.dropDowns)
        if (auto* list = m_window->control<QComboBox>(label))
            connect(list, &QComboBox::activated, this, [this] { noteChange(); });
    // Focus may move because a window is being taken down: the widgets are only compared
    // here, and the draft is written from the event loop, while this form still lives.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (m_ended || !m_draftTimer->isActive()) return;
        for (const Entry& e : m_bindings.entries())
            if (e.widget && (e.widget.data() == old || e.widget.data() == now)) {
                QTimer::singleShot(0, this, [this] { saveDraft(); });
                return;
            }
    });
}

void FormPattern::applyDraft(const storage::Draft& draft) {
    load();
    for (const auto& [label, text] : draft.entries) {
        for (Entry& e : m_bindings.entries())
            if (e.field >= 0 && e.input() && e.label.toStdString() == label)
                m_bindings.type(e, QString::fromStdString(text));
        // A drop-down's choice, as the value of its field; one that does not read as its
        // field's kind of value (a draft file another program touched) is left out.
        for (const auto& [list, field] : m_settings.dropDowns) {
            if (list.toStdString() != label) continue;
            const auto& read = m_remembered.record.values;
            if (field < 0 || size_t(field) >= read.size()) continue;
            if (std::holds_alternative<std::int64_t>(read[size_t(field)])) {
                std::int64_t n = 0;
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
                if (ec == std::errc() && end == text.data() + text.size())
                    m_file.buffer.setNumber(field, n);
            } else {
                m_file.buffer.setText(field, text);
            }
        }
    }
    keep();
    markFromDraft(draft);
    if (!m_draftTimer) return;
    // The same draft goes on, as this run's: another run starting now must not offer it.
    m_draft = draft;
    m_draftTimer->stop();
    m_settings.drafts->save(m_draft);
}

void FormPattern::noteChange() {
    if (m_draftTimer && !m_draftTimer->isActive() && !m_ended) m_draftTimer->start();
}

void FormPattern::saveDraft() {
    if (!m_draftTimer) return;
    m_draftTimer->stop();
    if (m_ended || m_closing) return;
    // Every control whose field is not as read: typed and not yet taken, or taken into
    // the form's record (then its text is the value as shown).
    std::vector<std::pair<std::string, std::string>> typed;
    const auto& working = m_working.record.values;
    const auto& read = m_remembered.record.values;
    for (const Entry& e : m_bindings.entries()) {
        if (e.field < 0 || !e.input()) continue;
        const size_t f = size_t(e.field);
        const bool taken = f < working.size() && f < read.size() && working[f] != read[f];
        if (taken || m_bindings.edited(e))
            typed.emplace_back(e.label.toStdString(), m_bindings.text(e).toStdString());
    }
    for (const auto& [label, field] : m_settings.dropDowns) {
        const size_t f = size_t(field);
        if (field < 0 || f >= working.size() || f >= read.size() || working[f] == read[f]) continue;
        const auto* n = std::get_if<std::int64_t>(&working[f]);
        typed.emplace_back(label.toStdString(),
                           n ? std::to_string(*n) : std::get<std::string>(working[f]));
    }
    if (typed.empty()) {
        m_settings.drafts->remove(m_draft.id);
        m_draft.id = 0;
        return;
    }
    if (m_draft.id != 0 && typed == m_draft.entries &&
        m_draft.record.version == m_remembered.record.version)
        return;
    m_draft.procedure = m_settings.procedure;
    m_draft.file = m_file.buffer.def().label;
    m_draft.request = m_request;
    m_draft.record = m_remembered.record;
    m_draft.entries = std::move(typed);
    m_settings.drafts->save(m_draft);
}

// Until the form ends it says that what it shows came from a draft, not from the record
// alone: the user is to look it over before OK. Drawn as the watch draws its notice
// (form_watch.h), which covers this line while it is up: it is the more urgent.
void FormPattern::markFromDraft(const storage::Draft& draft) {
    if (!m_window || m_draftLine) return;
    m_window->setWindowTitle(m_window->windowTitle() + QStringLiteral(" - from a draft"));
    auto* line = new QLabel(m_window);
    line->setObjectName(QStringLiteral("?FROMDRAFT"));
    line->setAutoFillBackground(true);
    line->setStyleSheet(
        QStringLiteral("background: #d8ecff; color: black; border-bottom: 1px solid #6090c0;"
                       " padding: 1px 4px;"));
    const QString when =
        QDateTime::fromMSecsSinceEpoch(draft.savedAt).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    line->setText(QStringLiteral("Opened from the draft of %1: look over what it holds before OK.")
                      .arg(when));
    line->setGeometry(0, 0, m_window->width(), line->sizeHint().height());
    line->show();
    line->raise();  // the watch raises its notice over it when it tells
    m_draftLine = line;
}

bool FormPattern::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize && m_draftLine)
        m_draftLine->setGeometry(0, 0, m_window->width(), m_draftLine->sizeHint().height());
    if (watched != m_window || event->type() != QEvent::Close) return false;
    if (!m_closing && !closeRequested()) {
        event->ignore();
        return true;
    }
    m_closing = true;
    end();
    return false;
}

}  // namespace vx::patterns
