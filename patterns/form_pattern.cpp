#include "patterns/form_pattern.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "data/data_messages.h"
#include "platform/runtime/picture.h"
#include "platform/ui/history_key.h"
#include "platform/ui/save_question.h"

namespace vx::patterns {

namespace {
const char* kRefusedStyle = "background: #ffd0d0;";

// A number typed into a text-picture entry of a number field: optional sign, digits,
// optional decimals; blank is 0.
bool isNumberText(const std::string& text, int places) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return true;
    return runtime::Decimal::parse(text, runtime::Decimal::kMaxDigits, places).has_value();
}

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
      m_locals(m_settings.locals.size()) {}

FormPattern::~FormPattern() { end(); }

void FormPattern::end() {
    if (m_ended) return;
    m_ended = true;
    // Whatever closed the form, a number reserved for an insert that was not completed
    // goes back.
    if (m_request == ui::ReqInsert && m_answer != ui::RespCompleted)
        m_file.fm.cancelReservation(m_working.record);
    closeAll(m_file, m_settings.alsoOpen);
    m_errors.setProcedure({});
}

void FormPattern::setUp() {
    const ui::WindowDefinition& def = m_window->definition();
    auto* history = new ui::HistoryKey([this](QWidget* c) { recall(c); }, this);
    for (const ui::ControlDef& c : def.controls) {
        if (c.binding.isEmpty()) continue;
        Entry e;
        e.label = c.label;
        e.picture = c.picture;
        e.tidy = c.has(ui::Tidy);
        e.field = m_file.buffer.indexOf(c.binding.toStdString());
        for (size_t i = 0; i < m_settings.locals.size(); ++i)
            if (m_settings.locals[i].binding.compare(c.binding, Qt::CaseInsensitive) == 0)
                e.local = int(i);
        if (e.field < 0 && e.local < 0) continue;  // another file's: the form's own
        QWidget* w = m_window->control(c.label);
        if (c.kind == ui::ControlKind::Entry && qobject_cast<QLineEdit*>(w))
            e.kind = Kind::Line;
        else if (c.kind == ui::ControlKind::Text && qobject_cast<QPlainTextEdit*>(w) &&
                 e.field >= 0 && m_file.buffer.def().field(e.field).isMemo())
            e.kind = Kind::Memo;
        else if (c.kind == ui::ControlKind::Display && qobject_cast<QLabel*>(w))
            e.kind = Kind::Display;
        else
            continue;
        e.widget = w;
        m_entries.push_back(e);
        const size_t index = m_entries.size() - 1;
        // Locals stay usable under ReqView: they are not part of the record.
        const bool readOnly = m_request == ui::ReqView && e.local < 0;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (auto pic = runtime::Picture::fromText(c.picture.toStdString());
                pic && pic->kind() == runtime::Picture::Kind::Text && pic->width() > 0)
                edit->setMaxLength(pic->width());
            if (readOnly) edit->setReadOnly(true);
            connect(edit, &QLineEdit::editingFinished, this, [this, index] {
                if (m_closing) return;
                Entry& entry = m_entries[index];
                if (m_request == ui::ReqView && entry.local < 0) return;
                load();
                accept(entry);
                keep();
                displayOthers();
            });
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            if (readOnly) text->setReadOnly(true);
        }
        for (const QString& label : m_settings.history)
            if (label == c.label && e.field >= 0) history->enable(w);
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
    m_remembered = m_file.buffer.snapshot();
    m_working = m_remembered;
    display();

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
    if (auto* cancel = m_window->control<QPushButton>(m_settings.cancel))
        connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(); });
    for (const FormButton& b : m_settings.buttons) {
        auto* button = m_window->control<QPushButton>(b.label);
        if (!button || !b.action) continue;
        connect(button, &QPushButton::clicked, this, [this, action = b.action] {
            if (m_closing || m_call.hasCallee()) return;
            if (!copyEntries()) return;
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
    for (Entry& e : m_entries) displayEntry(e);
    if (m_settings.displayed) m_settings.displayed(*this);
}

void FormPattern::displayOthers() {
    load();
    for (Entry& e : m_entries)
        if (!e.input()) displayEntry(e);
    if (m_settings.displayed) m_settings.displayed(*this);
}

void FormPattern::displayEntry(Entry& entry) {
    if (!entry.widget) return;
    const data::RecordBuffer& b = m_file.buffer;
    if (entry.kind == Kind::Memo) {
        static_cast<QPlainTextEdit*>(entry.widget.data())
            ->setPlainText(QString::fromStdString(b.memo(entry.field)));
        return;
    }
    runtime::Value value;
    if (entry.local >= 0) {
        value = runtime::Value(m_locals[size_t(entry.local)]);
    } else {
        const data::FieldDef& fd = b.def().field(entry.field);
        if (fd.isTextual())
            value = runtime::Value(b.text(entry.field));
        else if (fd.type == data::FieldType::Decimal)
            value = runtime::Value(runtime::Decimal(b.decimal(entry.field), fd.places));
        else
            value = runtime::Value(b.number(entry.field));
    }
    auto pic = runtime::Picture::fromText(entry.picture.toStdString());
    std::string shown;
    if (pic)
        shown = pic->format(value);
    else if (value.isText())
        shown = value.text();
    else if (value.isDecimal())
        shown = value.decimal().toString();
    else
        shown = std::to_string(value.integer());
    const QString text = QString::fromStdString(shown).trimmed();
    if (auto* label = qobject_cast<QLabel*>(entry.widget.data())) {
        label->setText(text);
        return;
    }
    static_cast<QLineEdit*>(entry.widget.data())->setText(text);
    setRefused(entry, false, {});
}

void FormPattern::setRefused(Entry& entry, bool refused, const std::string& message) {
    if (!entry.widget) return;
    entry.widget->setStyleSheet(refused ? QString::fromLatin1(kRefusedStyle) : QString());
    entry.widget->setToolTip(refused ? QString::fromStdString(message) : QString());
    entry.widget->setProperty("vxRefused", refused);
}

bool FormPattern::store(Entry& entry) {
    if (!entry.widget || !entry.input()) return true;
    data::RecordBuffer& b = m_file.buffer;
    if (entry.kind == Kind::Memo) {
        // A memo longer than its field holds is cut to it, as the record layouts say.
        return b.setMemo(
            entry.field,
            static_cast<QPlainTextEdit*>(entry.widget.data())->toPlainText().toStdString());
    }
    auto* edit = static_cast<QLineEdit*>(entry.widget.data());
    if (entry.tidy) {
        const QString tidied = edit->text().simplified();
        if (tidied != edit->text()) edit->setText(tidied);
    }
    const std::string typed = edit->text().toStdString();
    auto pic = runtime::Picture::fromText(entry.picture.toStdString());

    if (entry.local >= 0) {
        const FormLocal& l = m_settings.locals[size_t(entry.local)];
        runtime::ParseResult r;
        if (pic) {
            r = pic->parse(typed, runtime::NumberLimit::decimal(l.digits, l.places));
        } else if (auto d = runtime::Decimal::parse(typed, l.digits, l.places)) {
            r.value = runtime::Value(*d);
        } else {
            r.message = "Not a number of " + std::to_string(l.digits) + " digits";
        }
        const bool ok = r.ok() && r.value->isDecimal();
        if (ok) m_locals[size_t(entry.local)] = r.value->decimal();
        setRefused(entry, !ok, ok ? std::string() : r.message);
        return ok;
    }

    const data::FieldDef& fd = b.def().field(entry.field);
    if (!pic) {
        const bool ok = b.setText(entry.field, typed);
        setRefused(entry, !ok, "Does not fit the field");
        return ok;
    }
    runtime::ParseResult r = pic->parse(typed);
    bool ok = r.ok();
    std::string message = r.message;
    if (ok) {
        const runtime::Value& v = *r.value;
        if (v.isText() && !fd.isTextual()) {
            // A number field shown as text: only a number goes in, never a text read as 0.
            ok = isNumberText(v.text(), fd.places) && b.setText(entry.field, v.text());
            if (!ok) message = "Not a number that fits the field";
        } else if (v.isText()) {
            ok = b.setText(entry.field, v.text());
        } else if (v.isDecimal() && fd.type == data::FieldType::Decimal) {
            auto units = v.decimal().rounded(fd.places);
            ok = units && b.setDecimal(entry.field, units->units());
        } else if (v.isDecimal()) {
            ok = b.setText(entry.field, v.decimal().toString());
        } else {
            ok = b.setNumber(entry.field, v.integer());
        }
        if (!ok && message.empty()) message = "Does not fit the field";
    }
    // Refused input stays in the entry, marked, and never reaches the record.
    setRefused(entry, !ok, message);
    return ok;
}

bool FormPattern::copyEntries() {
    load();
    bool ok = true;
    for (Entry& e : m_entries) {
        // Read-only under ReqView: the screen already is the record.
        if (m_request == ui::ReqView && e.local < 0) continue;
        if (!store(e) && ok) {
            ok = false;
            if (e.widget) e.widget->setFocus();
        }
    }
    keep();
    return ok;
}

void FormPattern::edit(const std::function<void()>& change) {
    load();
    change();
    keep();
    displayOthers();
}

runtime::Decimal FormPattern::local(const QString& binding) const {
    for (size_t i = 0; i < m_settings.locals.size(); ++i)
        if (m_settings.locals[i].binding.compare(binding, Qt::CaseInsensitive) == 0)
            return m_locals[i];
    return {};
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
    if (!store(entry)) return false;
    if (m_settings.accepted && !m_settings.accepted(entry.label)) return false;
    return true;
}

void FormPattern::recall(QWidget* control) {
    if (m_request == ui::ReqView) return;
    for (Entry& e : m_entries) {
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
        for (Entry& other : m_entries)
            if (other.field == field) displayEntry(other);
        displayOthers();
        return;
    }
}

void FormPattern::focusFirst() {
    for (Entry& e : m_entries)
        if (auto* edit = qobject_cast<QLineEdit*>(e.widget.data()); edit && edit->isEnabled()) {
            edit->setFocus();
            edit->selectAll();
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
    for (Entry& e : m_entries)
        if (!accept(e)) {
            if (e.widget) e.widget->setFocus();
            return false;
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
    const data::Outcome o =
        m_request == ui::ReqInsert ? m_file.fm.insert() : m_file.rm.update(true);
    if (o == data::Outcome::Ok) {
        answer(ui::RespCompleted);
        return true;
    }
    if (o == data::Outcome::Changed) {
        // The buffer holds the other station's version: show it, and count it as what
        // was read, so that a change from here on is measured against it.
        m_file.rm.beginChange();
        m_remembered = m_file.buffer.snapshot();
        keep();
        display();
    }
    focusFirst();
    return false;
}

bool FormPattern::changed() {
    load();
    bool refused = false;
    for (Entry& e : m_entries)
        if (e.local < 0 && !store(e)) refused = true;  // unreadable input is a change too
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

bool FormPattern::eventFilter(QObject* watched, QEvent* event) {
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
