/*
 * Carries one add, change, view or delete of a record from its request to its answer. runForm()
 * opens the file and either tries the delete at once or builds a window with a FormPattern, whose
 * setUp() connects the entries and buttons and takes the starting snapshot. From then on a user
 * action loads the form's record into the shared buffer, works on it and keeps it again. OK goes
 * through write(), a close through eventFilter() and closeRequested(), and end() releases the
 * file. The answer turns to completed only when write() succeeds.
 */
#include "categories/form_pattern.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "data/data_messages.h"
#include "platform/runtime/picture.h"
#include "platform/ui/history_key.h"
#include "platform/ui/save_question.h"

namespace vx::categories {

namespace {
const char* kRefusedStyle = "QLineEdit { background: #ffd0d0; }";
}  // namespace

void FormPattern::runForm(ui::Call& call, data::DataFiles::Set& file, runtime::ErrorManager& errors,
                          FormHistory& history, const ui::WindowBuilder& builder,
                          const ui::WindowDefinition& definition, FormSettings settings) {
    errors.setProcedure(settings.procedure);
    ui::Request request = ui::takeRequest(call.thread());
    file.rm.open();

    // No FormPattern exists on this path, so end() will not run: the branch has to close the file
    // and clear the procedure name itself.
    if (request == ui::ReqDelete) {
        file.rm.beginChange();
        const bool deleted = file.rm.remove(true) == data::Outcome::Ok;
        call.answer(deleted ? ui::RespCompleted : ui::RespCancelled);
        file.rm.close();
        errors.setProcedure({});
        return;
    }
    // An unset or unknown request falls back to viewing, the one mode that writes nothing.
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
      m_request(request) {}

FormPattern::~FormPattern() { end(); }

// Reached from the accepted close and again from the destructor. m_ended lets only the first call
// through, so the file is closed once for the one open in runForm().
void FormPattern::end() {
    if (m_ended) return;
    m_ended = true;
    // Whatever closed the form, a number reserved for an insert that was not completed
    // goes back.
    if (m_request == ui::ReqInsert && m_answer != ui::RespCompleted &&
        m_file.fm.reservationPending())
        m_file.fm.cancelReservation();
    m_file.rm.close();
    m_errors.setProcedure({});
}

// The order matters: entries are collected first, then the record is primed or marked as being
// changed, then the snapshots are taken, and only then are the entries filled.
void FormPattern::setUp() {
    const ui::WindowDefinition& def = m_window->definition();
    auto* history = new ui::HistoryKey([this](QWidget* c) { recall(c); }, this);
    for (const ui::ControlDef& c : def.controls) {
        if (c.kind != ui::ControlKind::Entry || c.binding.isEmpty()) continue;
        auto* edit = m_window->control<QLineEdit>(c.label);
        const int field = m_file.buffer.indexOf(c.binding.toStdString());
        // An entry bound to something outside this file's record is left alone: it is neither
        // filled nor stored.
        if (!edit || field < 0) continue;
        m_entries.push_back({edit, c.label, field, c.picture});
        // A text picture also limits typing: with @s20 the entry takes at most 20 characters.
        if (auto pic = runtime::Picture::fromText(c.picture.toStdString());
            pic && pic->kind() == runtime::Picture::Kind::Text && pic->width() > 0)
            edit->setMaxLength(pic->width());
        if (m_request == ui::ReqView) edit->setReadOnly(true);
        // The handler keeps an index, not a pointer to the Entry, because m_entries still grows in
        // this loop and may move its elements.
        const size_t index = m_entries.size() - 1;
        connect(edit, &QLineEdit::editingFinished, this, [this, index] {
            // Losing focus also fires this signal, even while the window goes down. By then the
            // record is settled, and the shared buffer must be left alone.
            if (m_closing || m_request == ui::ReqView) return;
            load();
            accept(m_entries[index]);
            keep();
        });
        for (const QString& label : m_settings.history)
            if (label == c.label) history->enable(edit);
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
    // Taken after priming, so the defaults of a new record do not count as a change made by the
    // user.
    m_remembered = m_file.buffer.snapshot();
    m_working = m_remembered;
    display();

    if (auto* ok = m_window->control<QPushButton>(m_settings.ok))
        connect(ok, &QPushButton::clicked, this, [this] {
            if (m_request == ui::ReqView) {
                m_closing = true;
                answer(ui::RespCancelled);
                m_window->close();
                return;
            }
            complete();
        });
    if (auto* cancel = m_window->control<QPushButton>(m_settings.cancel))
        connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(); });
}

void FormPattern::answer(ui::Response r) {
    m_answer = r;
    m_call.answer(r);
}

void FormPattern::load() { m_file.buffer.restore(m_working); }

void FormPattern::keep() { m_working = m_file.buffer.snapshot(); }

void FormPattern::display() {
    load();
    for (Entry& e : m_entries) displayEntry(e);
}

// Reads from the record buffer as it stands, so the caller must have loaded this form's record. A
// decimal is kept as whole units: 1250 in a field with two places is shown from the value 12.50.
void FormPattern::displayEntry(Entry& entry) {
    if (!entry.edit) return;
    const data::RecordBuffer& b = m_file.buffer;
    const data::FieldDef& fd = b.def().field(entry.field);
    runtime::Value value;
    if (fd.isTextual())
        value = runtime::Value(b.text(entry.field));
    else if (fd.type == data::FieldType::Decimal)
        value = runtime::Value(runtime::Decimal(b.decimal(entry.field), fd.places));
    else
        value = runtime::Value(b.number(entry.field));
    auto pic = runtime::Picture::fromText(entry.picture.toStdString());
    const std::string shown =
        pic ? pic->format(value)
            : (value.isText() ? value.text() : std::to_string(value.integer()));
    // Spaces the picture pads with are cut, and the mark of an earlier refusal goes, since the
    // entry now shows a stored value.
    entry.edit->setText(QString::fromStdString(shown).trimmed());
    entry.edit->setStyleSheet({});
}

// Without a readable picture the text goes in as typed. Otherwise the parsed value's kind picks
// the setter, and a setter that fails counts as a refusal just like a failed parse.
bool FormPattern::store(Entry& entry) {
    if (!entry.edit) return true;
    data::RecordBuffer& b = m_file.buffer;
    const std::string typed = entry.edit->text().toStdString();
    auto pic = runtime::Picture::fromText(entry.picture.toStdString());
    if (!pic) return b.setText(entry.field, typed);
    const runtime::ParseResult r = pic->parse(typed);
    bool ok = r.ok();
    if (ok) {
        const runtime::Value& v = *r.value;
        const data::FieldDef& fd = b.def().field(entry.field);
        if (v.isText())
            ok = b.setText(entry.field, v.text());
        else if (v.isDecimal() && fd.type == data::FieldType::Decimal) {
            // The value is brought to the field's own number of places before its units are
            // stored: 12.5 in a field with two places goes in as 1250.
            auto units = v.decimal().rounded(fd.places);
            ok = units && b.setDecimal(entry.field, units->units());
        } else if (v.isDecimal())
            ok = b.setText(entry.field, v.decimal().toString());
        else
            ok = b.setNumber(entry.field, v.integer());
    }
    // Refused input stays in the entry, marked, and never reaches the record.
    entry.edit->setStyleSheet(ok ? QString() : QString::fromLatin1(kRefusedStyle));
    entry.edit->setToolTip(ok ? QString() : QString::fromStdString(r.message));
    return ok;
}

// The form's own handler runs only after the value is in the record, so it can compute from the
// buffer; refused text stops before it.
bool FormPattern::accept(Entry& entry) {
    if (!store(entry)) return false;
    if (m_settings.accepted && !m_settings.accepted(entry.label)) return false;
    return true;
}

void FormPattern::recall(QWidget* control) {
    if (m_request == ui::ReqView) return;
    for (Entry& e : m_entries) {
        if (e.edit != control) continue;
        load();
        if (const auto* copy = m_history.find(m_settings.procedure)) {
            // The history copy is a snapshot of a whole record. It is unpacked into a scratch
            // buffer so that one field can be taken from it while the other fields keep their
            // edits.
            data::RecordBuffer from(m_file.buffer.def());
            from.restore(*copy);
            data::assign(m_file.buffer, e.field, from, e.field);
        } else {
            m_file.buffer.setText(e.field, "");  // a blank history copy
        }
        keep();
        displayEntry(e);
        return;
    }
}

void FormPattern::focusFirst() {
    for (Entry& e : m_entries)
        if (e.edit && e.edit->isEnabled()) {
            e.edit->setFocus();
            e.edit->selectAll();
            return;
        }
}

bool FormPattern::complete() {
    if (!write()) return false;
    // Set before close(), so that eventFilter() lets the close through without asking about
    // changes just written.
    m_closing = true;
    m_window->close();
    return true;
}

bool FormPattern::write() {
    if (m_request == ui::ReqView) return false;
    load();
    // Takes the record back on each way out of write(). Values accepted before a refusal or a
    // failed write would otherwise be lost at the next load().
    struct Keep {
        FormPattern* form;
        ~Keep() { form->keep(); }
    } keepAfter{this};
    // Stops at the first refusal and puts the focus there; nothing has gone to the history copy or
    // the file by then.
    for (Entry& e : m_entries)
        if (!accept(e)) {
            if (e.edit) e.edit->setFocus();
            return false;
        }
    // Stored ahead of the write, so the history copy holds these values even when the write fails.
    m_history.store(m_settings.procedure, m_file.buffer.snapshot());
    if (m_request == ui::ReqChange) {
        // The relation manager compares links against the record as read; another form
        // of the same file may have begun a change since, so tell it again.
        const auto edited = m_file.buffer.snapshot();
        m_file.buffer.restore(m_remembered);
        m_file.rm.beginChange();
        m_file.buffer.restore(edited);
    }
    // An outcome other than Ok leaves the form open with its answer unchanged, and the user can
    // correct the record and press OK again.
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
        for (Entry& e : m_entries) displayEntry(e);
    }
    focusFirst();
    return false;
}

// Stores the entries first, because the one with the focus may not have finished editing. It uses
// store(), not accept(), so the form's own handlers do not run just to answer the question.
bool FormPattern::changed() {
    load();
    bool refused = false;
    for (Entry& e : m_entries)
        if (!store(e)) refused = true;  // unreadable input is a change too
    keep();
    return refused || !m_file.buffer.sameValues(m_remembered);
}

// Decides nothing itself: close() sends the close event, and eventFilter() asks about changes
// there.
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

// Returning true after ignore() swallows the event and keeps the window open; returning false
// passes it on.
bool FormPattern::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || event->type() != QEvent::Close) return false;
    if (!m_closing && !closeRequested()) {
        event->ignore();
        return true;
    }
    m_closing = true;
    // Releases the file as soon as the close is certain, without waiting for the window to be
    // destroyed.
    end();
    return false;
}

}  // namespace vx::categories
