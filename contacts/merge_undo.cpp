/*
 * Lists the merge log and undoes the merge the user picks. undoMerge() builds the window and
 * attaches an UndoWindow; its readPage() pulls log records through ContactMerge into the table
 * model and a parallel vector, and undo() turns the highlighted row back into its record. A
 * confirmed undo ends in reload(), so the rows come from the log again. Row i of the model and
 * element i of m_records must stay the same merge.
 */
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include "contacts/merge_window.h"
#include "data/merge_contacts.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/text.h"

namespace vx::contacts {

namespace {

using storage::Record;

// Created as a QObject child of the window, which deletes it; that is why undoMerge() keeps no
// pointer to it.
class UndoWindow : public QObject {
public:
    UndoWindow(patterns::ProcedureEnv& env, ui::Call& call, ui::Window* window)
        : QObject(window),
          m_env(env),
          m_call(call),
          m_window(window),
          m_merge(env.data, env.clock) {
        m_list = window->control<QTableView>("?MERGES");
        m_status = window->control<QLabel>("?STATUS");
        m_model = new QStandardItemModel(this);
        QStringList headers;
        // Headers come from the window's definition but append() fills cells by position, so the
        // two must keep the same column order.
        for (const auto& c : window->definition().control("?MERGES")->columns) headers << c.header;
        m_model->setHorizontalHeaderLabels(headers);
        if (m_list) {
            m_list->setModel(m_model);
            m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
            m_list->setSelectionMode(QAbstractItemView::SingleSelection);
            // The next page is read as the list is scrolled to its end.
            connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
                // Compares with the maximum of the moment, which grows as rows are added, so each
                // arrival at the end asks for one more step.
                if (v == m_list->verticalScrollBar()->maximum()) readPage();
            });
            connect(m_list, &QTableView::doubleClicked, this, [this] { undo(); });
        }
        if (auto* b = window->control<QPushButton>("?UNDO"))
            connect(b, &QPushButton::clicked, this, [this] { undo(); });
        if (auto* b = window->control<QPushButton>("?CLOSE")) {
            connect(b, &QPushButton::clicked, this, [this] {
                // Completed if at least one merge was undone while the window was open, even when
                // a later attempt did not succeed.
                m_call.answer(m_undone ? ui::RespCompleted : ui::RespCancelled);
                m_window->close();
            });
            window->setEscapeButton(b);
        }
        reload();
    }

private:
    // The records must be cleared before readPage(), which continues after the last one held; an
    // empty vector makes it start at the newest merge.
    void reload() {
        m_model->removeRows(0, m_model->rowCount());
        m_records.clear();
        m_atEnd = false;
        readPage();
        if (m_list && !m_records.empty()) m_list->selectRow(0);
    }

    // One page more, older than the last shown; a list that does not fill its view yet
    // reads on.
    void readPage() {
        while (!m_atEnd) {
            std::vector<Record> page;
            // The last record held marks where to go on. The pointer into m_records stays good
            // during the call because the new records go into a separate vector.
            storage::Error e =
                m_merge.page(m_records.empty() ? nullptr : &m_records.back(), kMergePage, page);
            // RecordNotAvailable is not treated as a failure: the page is taken as it came and its
            // length decides whether the log is at its end.
            if (!e.ok() && e.code != storage::RecordNotAvailable) {
                // Marking the end stops scrolling from repeating a failed read. Returning here
                // skips showStatus(), which would overwrite the error text.
                m_atEnd = true;
                if (m_status) m_status->setText(QString::fromStdString(e.describe()));
                return;
            }
            // A short page means the log is used up: 120 merges come as 50, 50 and 20. With
            // exactly 100, the end is known only after a third, empty page.
            m_atEnd = int(page.size()) < kMergePage;
            for (Record& r : page) append(std::move(r));
            if (!m_list || m_list->verticalScrollBar()->maximum() > 0) break;
        }
        showStatus();
    }

    // Adds the row and its record together, which keeps both in step for undo().
    void append(Record r) {
        data::RecordBuffer b(data::mergeLogDef());
        b.record() = r;
        static const runtime::Picture date = runtime::Picture::literal("@d2");
        static const runtime::Picture time = runtime::Picture::literal("@T3");
        auto cell = [](const std::string& s) {
            auto* item = new QStandardItem(QString::fromStdString(runtime::trimRight(s)));
            item->setEditable(false);
            return item;
        };
        // A zero date gives a blank cell, so a merge with no date in UNDONE shows nothing under
        // "Undone".
        auto day = [&](std::int64_t d) { return d ? date.format(runtime::Value(d)) : ""; };
        m_model->appendRow(
            {cell(std::to_string(b.number(data::mrg::NUM))), cell(day(b.date(data::mrg::DATE))),
             cell(b.time(data::mrg::TIME) ? time.format(runtime::Value(b.time(data::mrg::TIME)))
                                          : ""),
             cell(b.text(data::mrg::STATION)), cell(b.text(data::mrg::USER)),
             cell(std::to_string(b.number(data::mrg::KEPT))), cell(b.text(data::mrg::MERGED)),
             cell(day(b.date(data::mrg::UNDONE)))});
        m_records.push_back(std::move(r));
    }

    // Until the end is reached the count covers only what was read, so the text says "newest"; at
    // the end it is the total.
    void showStatus() {
        if (auto* b = m_window->control<QPushButton>("?UNDO")) b->setEnabled(!m_records.empty());
        if (!m_status) return;
        m_status->setText(m_records.empty() ? QStringLiteral("No merges")
                          : m_atEnd
                              ? QStringLiteral("%1 merges").arg(m_records.size())
                              : QStringLiteral("The newest %1 merges shown").arg(m_records.size()));
    }

    void undo() {
        if (!m_list || !m_list->currentIndex().isValid()) return;
        const int row = m_list->currentIndex().row();
        // Guards the index into m_records, since the row number comes from the view.
        if (row < 0 || row >= int(m_records.size())) return;
        data::RecordBuffer b(data::mergeLogDef());
        b.record() = m_records[size_t(row)];
        const std::int64_t number = b.number(data::mrg::NUM);
        const std::string what = "merge " + std::to_string(number) + ": contacts " +
                                 runtime::trimRight(b.text(data::mrg::MERGED)) +
                                 " back out of contact " +
                                 std::to_string(b.number(data::mrg::KEPT));
        if (m_env.errors.show("Undo a Merge", "Put " + what + "?",
                              runtime::MessageKind::Question) != runtime::Answer::Yes)
            return;
        if (m_merge.undo(number) == data::Outcome::Ok) {
            m_undone = true;
            m_env.errors.show("Merge Undone", "Merge " + std::to_string(number) + " was put back.",
                              runtime::MessageKind::Information);
        }
        // Runs whether or not the undo succeeded, so the list shows what the log holds now.
        reload();
        // Finds the merge by number, not by its old row, since a merge logged meanwhile would
        // shift the rows. If it is not among the records just read, the first row stays selected.
        for (size_t i = 0; i < m_records.size(); ++i)
            if (m_records[i].values[data::mrg::NUM] == storage::Value(number))
                m_list->selectRow(int(i));
    }

    patterns::ProcedureEnv& m_env;
    ui::Call& m_call;
    QPointer<ui::Window> m_window;
    data::ContactMerge m_merge;
    QPointer<QTableView> m_list;
    QPointer<QLabel> m_status;
    QStandardItemModel* m_model = nullptr;
    // One record per model row, newest first; the last one is also where the next page continues.
    std::vector<Record> m_records;
    bool m_atEnd = false;
    bool m_undone = false;
};

}  // namespace

ui::Procedure undoMerge(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        ui::takeRequest(call.thread());
        env.errors.setProcedure("UndoMerge");
        ui::Window* window = env.builder.build(undoMergeWindow());
        // Attached before the window opens, so the first page is already in the list.
        new UndoWindow(env, call, window);
        call.open(window);
        if (auto* list = window->control<QTableView>("?MERGES")) list->setFocus();
    };
}

}  // namespace vx::contacts
