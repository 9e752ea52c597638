/*
 * Lists the forms an ended run left open and reopens the ones the user picks. offerDrafts puts the
 * orphaned drafts in one shared vector, which the table and the button handlers all work on;
 * describeDraft turns each draft into a row, and reopenDraft readies the file's record buffer and
 * starts the form on a new thread. Table rows and vector elements share their index, so each
 * removal from the vector is followed by a refill of the table or by closing the window.
 */
#include "app/draft_recovery.h"

#include <QDateTime>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <memory>
#include <optional>

#include "app/drafts_window.h"
#include "app/main_frame.h"
#include "data/dictionary.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window_builder.h"

namespace vx::app {

namespace {

// The form a user knows a procedure by.
QString formName(const std::string& procedure) {
    static const std::pair<const char*, const char*> names[] = {
        {"UpdCustomer", "Customer"},
        {"UpdateIssue", "Issue"},
        {"UpdateWork", "Work Record"},
        {"UpdateCat", "Category"},
        {"UpdateTLCont", "Accounting Contact"},
    };
    for (const auto& [name, form] : names)
        if (procedure == name) return QString::fromLatin1(form);
    return QString::fromStdString(procedure);
}

// Gives nullopt for a name that is not in the table; reopenDraft then has no form to make and
// refuses the draft.
std::optional<patterns::ProcedureName> procedureNamed(const std::string& name) {
    for (std::size_t i = 0; i < patterns::kProcedureNames.size(); ++i)
        if (patterns::kProcedureNames[i] == name) return patterns::ProcedureName::at(i);
    return std::nullopt;
}

}  // namespace

DraftLine describeDraft(const storage::Draft& d) {
    DraftLine line;
    line.form = formName(d.procedure);
    const data::FileDef* def = data::findFile(d.file);
    if (d.request == ui::ReqInsert) {
        line.record = QStringLiteral("new");
    } else {
        line.record = QString::fromStdString(d.file);
        // The number is added only when the file is known, has an auto-numbered key and the draft
        // holds an integer in that field: file "Contact" with 41 there reads "Contact 41".
        // Otherwise the file's name stands alone.
        const int key = def ? def->autoNumberKey() : -1;
        const int field = key >= 0 ? def->keys[size_t(key)].autoNumberField() : -1;
        if (field >= 0 && size_t(field) < d.record.values.size()) {
            if (const auto* n = std::get_if<std::int64_t>(&d.record.values[size_t(field)]))
                line.record += QStringLiteral(" %1").arg(*n);
        }
    }
    line.when = QDateTime::fromMSecsSinceEpoch(d.savedAt).toString("yyyy-MM-dd hh:mm:ss");
    QStringList typed;
    // simplified() folds line breaks and runs of spaces, so a text of several lines still fits one
    // row: "?NOTES" holding "call" and "back" on two lines becomes "NOTES: call back".
    for (const auto& [label, text] : d.entries)
        typed << QString::fromStdString(label).remove('?') + ": " +
                     QString::fromStdString(text).simplified();
    line.typed = typed.join(QStringLiteral("; "));
    // A text of 201 characters or more is cut to 199 plus the ellipsis, 200 in all; one of exactly
    // 200 stays whole.
    if (line.typed.size() > 200) line.typed = line.typed.left(199) + QChar(0x2026);
    return line;
}

bool reopenDraft(Frame& frame, const storage::Draft& draft) {
    AppContext& ctx = frame.context();
    const data::FileDef* def = data::findFile(draft.file);
    const auto name = procedureNamed(draft.procedure);
    ui::Procedure form = name ? frame.procedures().make(*name, ctx) : ui::Procedure();
    // Everything that can rule the draft out beforehand is tested here, including a request other
    // than insert or change, so a refusal leaves the file unopened and the buffer untouched.
    if (!def || !form || !ctx.drafts ||
        (draft.request != ui::ReqInsert && draft.request != ui::ReqChange)) {
        ctx.errors.show(
            "Draft Not Opened",
            "The form of this draft (" + draft.procedure + ") is not part of this program.",
            runtime::MessageKind::Notice);
        return false;
    }
    data::DataFiles::Set& set = ctx.data->of(def->id);
    set.rm.open();
    bool ready = false;
    if (draft.request == ui::ReqChange) {
        // The record is read again from its stored position; when that fails no form is started
        // and the draft stays in the list.
        ready = set.fm.reget(draft.record.position) == data::Outcome::Ok;
    } else {
        // What the form was primed with (a task's contact), under a number of its own: the
        // one reserved then may have been given to someone else since.
        set.buffer.clear();
        // The values are copied only when the draft has as many fields as the file has now;
        // otherwise the new record starts from the cleared buffer.
        if (draft.record.values.size() == set.buffer.record().values.size())
            set.buffer.record().values = draft.record.values;
        // The number is reserved after the copy, because copying later would put the draft's old
        // number back over it. A file without an auto-numbered key has nothing to reserve.
        ready = def->autoNumberKey() < 0 || set.fm.reserveNumber() == data::Outcome::Ok;
    }
    if (ready) {
        // The draft must be pending before the thread starts, since the call to the form passes no
        // draft along.
        ctx.drafts->setPending(draft);
        const ui::Request request = ui::Request(draft.request);
        frame.threads().start([form = std::move(form), request](ui::Call& call) {
            call.thread().setRequest(request);
            call.call(form, [](ui::Response) {});
        });
    }
    set.rm.close();
    return ready;
}

void offerDrafts(Frame& frame) {
    AppContext& ctx = frame.context();
    if (!ctx.drafts || !ctx.drafts->on()) return;
    // Shared, because the thread's body and the button handlers still use the list after this
    // function has returned.
    auto drafts = std::make_shared<std::vector<storage::Draft>>(ctx.drafts->orphans());
    if (drafts->empty()) return;
    Frame* f = &frame;
    frame.threads().start([f, drafts](ui::Call& call) {
        ui::takeRequest(call.thread());
        static const ui::WindowBuilder builder;
        ui::Window* w = builder.build(draftsWindow());
        auto* view = w->control<QTableView>("?DRAFTS");
        auto* model = new QStandardItemModel(0, 4, w);
        model->setHorizontalHeaderLabels({"Form", "Record", "When", "Typed"});
        auto fill = [model, view, drafts] {
            model->removeRows(0, model->rowCount());
            for (const storage::Draft& d : *drafts) {
                const DraftLine line = describeDraft(d);
                model->appendRow({new QStandardItem(line.form), new QStandardItem(line.record),
                                  new QStandardItem(line.when), new QStandardItem(line.typed)});
            }
            if (view && model->rowCount() > 0) {
                view->resizeColumnsToContents();
                view->selectRow(0);
            }
        };
        if (view) {
            view->setModel(model);
            view->horizontalHeader()->setStretchLastSection(true);
        }
        fill();
        // With no current row the first one counts, and an empty list gives -1, on which the
        // handlers do nothing.
        auto current = [view, drafts]() -> int {
            const int row = view && view->currentIndex().isValid() ? view->currentIndex().row() : 0;
            return row < int(drafts->size()) ? row : -1;
        };
        auto after = [w, fill, drafts] {
            if (drafts->empty())
                w->close();
            else
                fill();
        };
        if (auto* open = w->control<QPushButton>("?OPEN"))
            QObject::connect(open, &QPushButton::clicked, w, [f, drafts, current, after] {
                const int row = current();
                if (row < 0) return;
                // A copy, so the draft stays valid whatever happens to the list while reopenDraft
                // runs.
                const storage::Draft d = (*drafts)[size_t(row)];
                if (!reopenDraft(*f, d)) return;
                // Only the window's row goes here; unlike Discard, this leaves the stored draft
                // alone.
                drafts->erase(drafts->begin() + row);
                after();
            });
        if (auto* discard = w->control<QPushButton>("?DISCARD"))
            QObject::connect(discard, &QPushButton::clicked, w, [f, drafts, current, after] {
                const int row = current();
                if (row < 0) return;
                if (f->context().errors.show("Discard Draft",
                                             "What was typed into this form will be lost. "
                                             "Discard it?",
                                             runtime::MessageKind::Question) !=
                    runtime::Answer::Yes)
                    return;
                // The id is read from the list's element, so this has to come before the erase.
                f->context().drafts->remove((*drafts)[size_t(row)].id);
                drafts->erase(drafts->begin() + row);
                after();
            });
        if (auto* close = w->control<QPushButton>("?CLOSE"))
            QObject::connect(close, &QPushButton::clicked, w, &QWidget::close);
        call.open(w);
        if (auto* open = w->control<QPushButton>("?OPEN")) open->setFocus();
    });
}

}  // namespace vx::app
