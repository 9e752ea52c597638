#pragma once
// The form pattern every update form follows, on the record buffer of its primary file.
//
// By request: ReqView shows the record and writes nothing; ReqInsert primes the record
// (the form's own priming step) and remembers it; ReqChange remembers the record as
// read; ReqDelete opens no window, asks "Confirm Delete" and deletes through the
// relation manager. OK first accepts every entry once more in window order (an entry
// that refuses its text stops it there with "Entry Refused"), then copies the record
// into the form's history copy, then writes it (insert, or update with the change
// check: another station's version is shown and the form stays open). Cancel or closing
// the window with a changed record asks "Save Record": Yes acts as OK, Cancel stays, No
// closes without writing. Only what the user edited counts as a change and is stored
// (form_bindings.h): a form opened and left untouched writes back what it read. A cancelled insert
// gives its reserved number back. Ctrl+' in a history-enabled control brings that field back from
// the history copy.
//
// Which controls are bound to which field or local, and how a value is shown in its
// control and read back, is the form's bindings (form_bindings.h). Anything else (a
// drop-down filled from another file) is the form's own: it fills it when the window
// opens and shows it in `displayed`. Form buttons ("Set LCL") first copy every edited
// entry into its field (a refused one stops the button with "Entry Refused"), then act
// on the record in the buffer, then the window is redrawn.
//
// A change or view form says at once when another station changes or deletes its record
// (form_watch.h).
//
// Drafts: with FormSettings::drafts, an insert or change form writes what the user has
// typed (every control whose field differs from the record as read) to a draft at most
// kDraftDelay after a change and on every focus change, and removes it when the form
// ends (OK, Cancel, the save question answered). A form opened while a draft of its
// procedure is pending (FormDrafts::setPending) opens on the draft's record as it was
// read, with the draft's texts typed into its controls and the choices of its drop-downs
// (FormSettings::dropDowns) made again: it counts as changed, and OK meets another
// station's change as any change does. Until it ends, such a form says it came from a
// draft: in its title and in a line across its top ("?FROMDRAFT").
//
// Lifecycle: runForm() registers the procedure, takes the request and opens the file;
// the window's close (or, for a delete, the end of runForm) closes the file and clears
// the procedure name. The FormPattern is owned by its window.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "patterns/form_bindings.h"
#include "patterns/form_drafts.h"
#include "patterns/form_history.h"
#include "platform/runtime/decimal.h"
#include "platform/ui/logical_thread.h"
#include "platform/ui/window.h"
#include "platform/ui/window_builder.h"

namespace vx::patterns {

class FormPattern;
class FormWatch;

// A button of the form: `action` runs with every entry copied into its field and the
// form's record in the buffer; the window is redrawn after it.
struct FormButton {
    QString label;
    std::function<void(FormPattern&)> action;
};

struct FormSettings {
    std::string procedure;  // "UpdateCat": the error manager's name and the history's
    QString insertCaption;  // "Adding a Cat Record"
    QString changeCaption;  // "Changing a Cat Record"
    QString viewCaption = QStringLiteral("View Record");
    QString ok = QStringLiteral("?OK");
    QString cancel = QStringLiteral("?CANCEL");
    std::vector<QString> history;  // labels of the history-enabled controls
    std::function<void()> prime;   // the form's own priming of an inserted record
    // A control's own accepted handling (after its value is in the record); false keeps
    // focus on it and stops OK.
    std::function<bool(const QString& label)> accepted;
    // Further files the form opens through their relation managers (besides the primary
    // one) for as long as it runs.
    std::vector<data::RelationManager*> alsoOpen;
    std::vector<FormLocal> locals;
    std::vector<FormButton> buttons;
    // The window is built and its bound controls are filled, before it is shown: the form
    // sets up its own controls (fills a drop-down, connects it through edit()).
    std::function<void(FormPattern&)> opened;
    // The window shows the record (in the buffer now): the form shows its own controls.
    std::function<void(FormPattern&)> displayed;
    // Where the form keeps its draft (nullptr: no draft).
    FormDrafts* drafts = nullptr;
    // The form's own drop-downs, by label, with the field of the primary record a choice
    // sets (through edit()): a choice goes into the draft as that field's value under
    // the drop-down's label, and the draft puts the value back into the field, which
    // `displayed` shows in the drop-down.
    std::vector<std::pair<QString, int>> dropDowns;
};

class FormPattern : public QObject {
    Q_OBJECT
public:
    // Everything the form pattern does in one call of the form: from taking the request
    // to opening the window (or, for ReqDelete, to answering without one).
    static void runForm(ui::Call& call, data::DataFiles::Set& file, runtime::ErrorManager& errors,
                        FormHistory& history, const ui::WindowBuilder& builder,
                        const ui::WindowDefinition& definition, FormSettings settings);

    ~FormPattern() override;

    ui::Request request() const { return m_request; }
    // OK pressed: accept, history, write. True when the record was written and the form
    // is closing.
    bool complete();
    // Cancel pressed: closes the window, asking first if the record was changed.
    void cancel();
    // Every bound control from the form's record (put into the buffer).
    void display();
    // Every bound control from the record in the buffer as it is now: for an accepted
    // step that changed other fields than its own. A control holding text the user typed
    // and that is not in the record yet (a memo, a refused entry) keeps it.
    void showBuffer();
    ui::Window* window() const { return m_window; }
    data::RecordBuffer& buffer() { return m_file.buffer; }

    // Copies every entry into its field or local, in window order, without the controls'
    // own accepted handling. False when an entry refuses its text: it is marked, takes
    // focus, and the record keeps the value it had. The form's record is left in the
    // buffer either way.
    bool copyEntries();
    // Runs `change` on the form's record in the buffer and keeps the result; the display
    // texts and the form's own controls are shown again (entries keep what is typed).
    void edit(const std::function<void()>& change);
    // The value of a local number (0 for an unknown name).
    runtime::Decimal local(const QString& binding) const;
    // Calls `callee` on this form's thread; when it ends the window is redrawn from the
    // form's record. An empty procedure (nothing provides it) only redraws.
    void callOnThisThread(ui::Procedure callee);

private:
    using Entry = FormBindings::Entry;
    FormPattern(ui::Call& call, ui::Window* window, data::DataFiles::Set& file,
                runtime::ErrorManager& errors, FormHistory& history, FormSettings settings,
                ui::Request request);
    void setUp();
    // Accepts every entry, stores the history copy and writes the record; true (and
    // RespCompleted) when it was written.
    bool write();
    bool accept(Entry& entry);
    // copyEntries(), giving the first entry that refused its text (nullptr when none).
    Entry* copyAll();
    // Focus on a refused entry and a message naming it and what it refused.
    void tellRefused(Entry& entry);
    // The display-only controls and the form's own, after the record changed.
    void displayOthers();
    void recall(QWidget* control);
    // The record buffer is shared by every window of the process: another form may use
    // it while this one waits for the user. load() puts this form's record into it
    // before the form works on it, keep() takes it back afterwards.
    void load();
    void keep();
    void focusFirst();
    // The call's answer, also kept here: the window may outlive its call at shutdown.
    void answer(ui::Response r);
    bool changed();
    bool closeRequested();
    void end();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Drafts: a change starts the delay; the delay's end or a focus change writes.
    void setUpDraft();
    void applyDraft(const storage::Draft& draft);
    void noteChange();
    void saveDraft();
    void markFromDraft(const storage::Draft& draft);

    ui::Call& m_call;
    QPointer<ui::Window> m_window;
    data::DataFiles::Set& m_file;
    runtime::ErrorManager& m_errors;
    FormHistory& m_history;
    FormSettings m_settings;
    ui::Request m_request;
    FormBindings m_bindings;
    data::RecordBuffer::Snapshot m_remembered;  // as primed or read, for the change test
    data::RecordBuffer::Snapshot m_working;     // this form's record between user actions
    ui::Response m_answer = ui::RespCancelled;
    bool m_closing = false;  // decided: the next close goes through
    bool m_ended = false;
    // Tells of another station's change to the record shown (form_watch.h); a child.
    FormWatch* m_watch = nullptr;
    storage::Draft m_draft;  // as last written (id 0: none)
    QTimer* m_draftTimer = nullptr;
    QPointer<QWidget> m_draftLine;  // "?FROMDRAFT", on a form opened from a draft
};

}  // namespace vx::patterns
