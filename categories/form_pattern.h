#pragma once
// The form pattern every update form follows, on the record buffer of its primary file.
//
// By request: ReqView shows the record and writes nothing; ReqInsert primes the record
// (the form's own priming step) and remembers it; ReqChange remembers the record as
// read; ReqDelete opens no window, asks "Confirm Delete" and deletes through the
// relation manager. OK first accepts every entry once more in window order, then copies
// the record into the form's history copy, then writes it (insert, or update with the
// change check: another station's version is shown and the form stays open). Cancel or
// closing the window with a changed record asks "Save Record": Yes acts as OK, Cancel
// stays, No closes without writing. A cancelled insert gives its reserved number back.
// Ctrl+' in a history-enabled entry brings that field back from the history copy.
//
// Lifecycle: runForm() registers the procedure, takes the request and opens the file;
// the window's close (or, for a delete, the end of runForm) closes the file and clears
// the procedure name. The FormPattern is owned by its window.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "categories/form_history.h"
#include "data/data_files.h"
#include "platform/ui/logical_thread.h"
#include "platform/ui/window.h"
#include "platform/ui/window_builder.h"

class QLineEdit;

namespace vx::categories {

struct FormSettings {
    std::string procedure;  // "UpdateCat": the error manager's name and the history's
    QString insertCaption;  // "Adding a Cat Record"
    QString changeCaption;  // "Changing a Cat Record"
    QString viewCaption = QStringLiteral("View Record");
    QString ok = QStringLiteral("?OK");
    QString cancel = QStringLiteral("?CANCEL");
    std::vector<QString> history;  // labels of the history-enabled entries
    std::function<void()> prime;   // the form's own priming of an inserted record
    // A control's own accepted handling (after its value is in the record); false keeps
    // focus on it and stops OK.
    std::function<bool(const QString& label)> accepted;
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
    // The entries from the record buffer.
    void display();

private:
    struct Entry {
        QPointer<QLineEdit> edit;
        QString label;
        int field = -1;
        QString picture;
    };
    FormPattern(ui::Call& call, ui::Window* window, data::DataFiles::Set& file,
                runtime::ErrorManager& errors, FormHistory& history, FormSettings settings,
                ui::Request request);
    void setUp();
    // Accepts every entry, stores the history copy and writes the record; true (and
    // RespCompleted) when it was written.
    bool write();
    // The entry's text into the record; false when the picture refuses it.
    bool store(Entry& entry);
    bool accept(Entry& entry);
    void displayEntry(Entry& entry);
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

    ui::Call& m_call;
    QPointer<ui::Window> m_window;
    data::DataFiles::Set& m_file;
    runtime::ErrorManager& m_errors;
    FormHistory& m_history;
    FormSettings m_settings;
    ui::Request m_request;
    std::vector<Entry> m_entries;
    data::RecordBuffer::Snapshot m_remembered;  // as primed or read, for the change test
    data::RecordBuffer::Snapshot m_working;     // this form's record between user actions
    ui::Response m_answer = ui::RespCancelled;
    bool m_closing = false;                     // decided: the next close goes through
    bool m_ended = false;
};

}  // namespace vx::categories
