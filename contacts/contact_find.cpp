/*
 * Runs the window that finds contacts by typed text. A change to the entry or the check box
 * searches again, and the hits are copied into the table row for row, so a table row number is
 * also an index into the hits. Opening, showing and merging start from the selected rows and go by
 * the contact's position or number, not by the cell texts. When the form or the merge window
 * answers, or another station writes, the search is run anew, so the list is rebuilt and never
 * patched.
 */
#include "contacts/contact_find.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>

#include "contacts/contact_find_window.h"
#include "contacts/merge_window.h"
#include "data/contact_search.h"
#include "data/data_files.h"
#include "platform/runtime/text.h"

namespace vx::contacts {

namespace {

// A child of its window and deleted with it. It keeps references to the environment and the call,
// so both have to outlive the window.
class FindWindow : public QObject {
public:
    FindWindow(patterns::ProcedureEnv& env, ui::Call& call, ui::Window* window)
        : QObject(window), m_env(env), m_call(call), m_window(window), m_search(env.data) {
        // The three files searched stay open as long as this object lives; the destructor closes
        // each once to match.
        for (auto id : {data::FileId::Contacts, data::FileId::Issue, data::FileId::Work})
            m_env.data.rm(id).open();
        m_entry = window->control<QLineEdit>("?FIND");
        m_issues = window->control<QCheckBox>("?ISSUESWORK");
        m_status = window->control<QLabel>("?STATUS");
        m_list = window->control<QTableView>("?RESULTS");
        m_model = new QStandardItemModel(this);
        QStringList headers;
        // The columns come from the window's definition, and fill() must add its six cells in the
        // same order.
        for (const auto& c : window->definition().control("?RESULTS")->columns) headers << c.header;
        m_model->setHorizontalHeaderLabels(headers);
        if (m_list) {
            m_list->setModel(m_model);
            m_list->horizontalHeader()->setStretchLastSection(false);
            // Section 4, the snippet, takes the spare width. It exists only once the model with
            // its headers has been set on the list.
            m_list->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
            connect(m_list, &QTableView::doubleClicked, this, [this] { open(); });
            // Several contacts (Ctrl or Shift and a click) are merged into one.
            m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            // setModel creates the selection model, so this connection has to come after it and
            // would not carry over to another model.
            connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    [this] { enableMerge(); });
        }
        wire();
        showStatus();
        // What another station writes is found again while the window shows; a window out
        // of sight searches when it is shown again.
        for (auto id : {data::FileId::Contacts, data::FileId::Issue, data::FileId::Work})
            m_watches.push_back(m_env.data.of(id).watch.watch([this] { followElsewhere(); }));
        window->installEventFilter(this);
    }
    ~FindWindow() override {
        for (auto id : {data::FileId::Contacts, data::FileId::Issue, data::FileId::Work})
            m_env.data.rm(id).close();
    }

private:
    void wire() {
        // A button missing from the window is passed over without an error.
        auto on = [this](const char* label, auto action) {
            if (auto* b = m_window->control<QPushButton>(label))
                connect(b, &QPushButton::clicked, this, action);
        };
        on("?OPEN", [this] { open(); });
        on("?SHOW", [this] { showInBrowse(); });
        on("?MERGE", [this] { merge(); });
        on("?CLOSE", [this] {
            m_call.answer(ui::RespCancelled);
            m_window->close();
        });
        m_window->setEscapeButton(m_window->control<QPushButton>("?CLOSE"));
        // Enter presses "&Open", the default button: the highlighted contact, at first
        // the first one found.
        if (m_entry) {
            connect(m_entry, &QLineEdit::textChanged, this, [this] { search(); });
            m_entry->installEventFilter(this);
        }
        if (m_issues) connect(m_issues, &QCheckBox::toggled, this, [this] { search(); });
    }

    // The arrows and page keys in the entry move the highlight of the list, so that the
    // user goes on typing or opens another contact without leaving the entry.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A search put off while the window was out of sight is made up here. Should the window
        // still be hidden or minimized, followElsewhere just leaves m_stale set. The event itself
        // goes on to the window.
        if (watched == m_window && m_stale &&
            (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange))
            followElsewhere();
        if (watched != m_entry || event->type() != QEvent::KeyPress || !m_list) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_PageUp &&
            key != Qt::Key_PageDown)
            return false;
        // The list gets a copy with the same modifiers, so Shift and an arrow extend the selection
        // from the entry as well. The original is swallowed, or the entry would act on it too.
        QKeyEvent copy(QEvent::KeyPress, key, static_cast<QKeyEvent*>(event)->modifiers());
        QCoreApplication::sendEvent(m_list, &copy);
        return true;
    }

    // Tests the window itself and also the top-level window around it, which can be minimized
    // while this one is not.
    bool shownOnScreen() const {
        return m_window && m_window->isVisible() && !m_window->isMinimized() &&
               !m_window->window()->isMinimized();
    }

    // Searched again with the highlighted contact kept highlighted (or the row it was on)
    // and the rows in view kept in view.
    void followElsewhere() {
        // Under two characters there are no hits to bring up to date.
        if (typed().size() < 2) return;
        if (!shownOnScreen()) {
            m_stale = true;
            return;
        }
        m_stale = false;
        const int row =
            m_list && m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
        // The contact is remembered by position because its row may shift, and before search()
        // replaces m_hits. 0 stands for no highlighted contact.
        const std::int64_t position =
            row >= 0 && row < int(m_hits.size()) ? m_hits[size_t(row)].contact.position : 0;
        const int scrolled = m_list ? m_list->verticalScrollBar()->value() : 0;
        search();
        if (!m_list || m_hits.empty()) return;
        // Used when the contact is no longer found: highlighted row 3 with only two hits left
        // gives min(3, 1), the last row. With nothing highlighted before, -1 becomes row 0.
        int now = std::min(std::max(row, 0), int(m_hits.size()) - 1);
        for (size_t i = 0; i < m_hits.size(); ++i)
            if (position != 0 && m_hits[i].contact.position == position) now = int(i);
        m_list->selectRow(now);
        // Set after selectRow, which may itself scroll to bring the row into view. The scroll bar
        // limits the value if the list is now shorter.
        m_list->verticalScrollBar()->setValue(scrolled);
    }

    QString typed() const { return m_entry ? m_entry->text().trimmed() : QString(); }

    // Old hits and error go first, so a text cut below two characters empties the list. After a
    // failed search any hits delivered are still listed, and the status shows the error.
    void search() {
        m_hits.clear();
        m_error.clear();
        const QString text = typed();
        if (text.size() >= 2) {
            storage::Error e = m_search.find(text.toStdString(), m_issues && m_issues->isChecked(),
                                             kFindLimit, m_hits);
            if (!e.ok()) m_error = QString::fromStdString(e.describe());
        }
        fill();
    }

    void fill() {
        // Only the rows are removed; clear() on the model would take the headers with them.
        m_model->removeRows(0, m_model->rowCount());
        auto cell = [](const std::string& s) {
            auto* item = new QStandardItem(QString::fromStdString(runtime::trimRight(s)));
            item->setEditable(false);
            return item;
        };
        for (const auto& h : m_hits) {
            const auto& r = h.contact;
            m_model->appendRow({cell(std::to_string(r.integer(data::con::PID))),
                                cell(r.text(data::con::CONTACT)), cell(r.text(data::con::COMPANY)),
                                cell(h.field), cell(h.snippet), cell(h.hidden ? "Hide" : "")});
        }
        // The first hit is highlighted at once, so Enter in the entry has a contact to open.
        if (m_list && !m_hits.empty()) m_list->selectRow(0);
        for (const char* label : {"?OPEN", "?SHOW"})
            if (auto* b = m_window->control<QPushButton>(label)) b->setEnabled(!m_hits.empty());
        enableMerge();
        showStatus();
    }

    // The order of the cases matters: an error comes before "Nothing found", which would otherwise
    // hide it. Exactly kFindLimit hits read as "The first ...", since the search stopped at that
    // number or may have.
    void showStatus() {
        if (!m_status) return;
        QString s;
        if (!m_error.isEmpty())
            s = m_error;
        else if (typed().size() < 2)
            s = QStringLiteral("Type two letters or digits or more");
        else if (m_hits.empty())
            s = QStringLiteral("Nothing found");
        else if (int(m_hits.size()) >= kFindLimit)
            s = QStringLiteral("The first %1 found").arg(m_hits.size());
        else
            s = QStringLiteral("%1 found").arg(m_hits.size());
        m_status->setText(s);
    }

    // The highlighted contact into the buffer, read again; false when there is none.
    bool load() {
        if (m_hits.empty() || !m_list) return false;
        const int row = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : 0;
        if (row < 0 || row >= int(m_hits.size())) return false;
        auto& c = m_env.data.contacts();
        // Read again by position, so that what is opened is the contact as it stands now and not
        // as it was when searched.
        if (c.fm.reget(m_hits[size_t(row)].contact.position) != data::Outcome::Ok) {
            search();  // gone meanwhile: the list as it is now
            return false;
        }
        return true;
    }

    void open() {
        ui::Procedure form = m_env.named("UpdCustomer");
        // The form is looked up before load(), so without one the buffer is left alone.
        if (!form || !load()) return;
        m_call.thread().setRequest(ui::ReqChange);
        // The answer can come after the window is gone; the guarded pointer is then null and
        // nothing is searched.
        QPointer<FindWindow> self(this);
        // The request is set just before the call for the form to find. If the call is not made it
        // is set back to 0, or the next procedure would take it for its own.
        if (!m_call.call(std::move(form), [self](ui::Response) {
                if (self) self->search();
            }))
            m_call.thread().setRequest(0);
    }

    // The numbers of the contacts selected, in list order.
    QStringList selectedNumbers() const {
        QStringList pids;
        if (!m_list || !m_list->selectionModel()) return pids;
        QModelIndexList rows = m_list->selectionModel()->selectedRows();
        // Selected rows come in no promised order; indexes sort by row, so clicking row 5 and then
        // row 2 gives the contact of row 2 first.
        std::sort(rows.begin(), rows.end());
        // While fill() rebuilds the table, m_hits already holds the new result, so each row is
        // checked against its size before use.
        for (const QModelIndex& i : rows)
            if (i.row() < int(m_hits.size()))
                pids << QString::number(m_hits[size_t(i.row())].contact.integer(data::con::PID));
        return pids;
    }

    void enableMerge() {
        if (auto* b = m_window->control<QPushButton>("?MERGE"))
            b->setEnabled(selectedNumbers().size() >= 2);
    }

    void merge() {
        const QStringList pids = selectedNumbers();
        if (pids.size() < 2) return;
        QPointer<FindWindow> self(this);
        openMergeWindow(m_env, m_call, pids, [self](ui::Response) {
            if (self) self->search();
        });
    }

    // As in open(), the contact is read into the buffer first and the request is withdrawn if the
    // call fails. No search follows the browse's answer.
    void showInBrowse() {
        if (!load()) return;
        ui::Procedure browse = m_env.named("BrwCust");
        if (!browse) return;
        m_call.thread().setRequest(ui::ReqView);
        if (!m_call.call(std::move(browse))) m_call.thread().setRequest(0);
    }

    patterns::ProcedureEnv& m_env;
    ui::Call& m_call;
    QPointer<ui::Window> m_window;
    data::ContactSearch m_search;
    QPointer<QLineEdit> m_entry;
    QPointer<QCheckBox> m_issues;
    QPointer<QLabel> m_status;
    QPointer<QTableView> m_list;
    QStandardItemModel* m_model = nullptr;
    // In table order; sorting the table alone would make rows point at the wrong contacts.
    std::vector<data::ContactHit> m_hits;
    QString m_error;
    std::vector<data::FileWatch::Subscription> m_watches;
    // Another station wrote while the window was out of sight; the search is still owed.
    bool m_stale = false;
};

}  // namespace

// The procedure returned holds env by reference, so env must outlive it.
ui::Procedure findContact(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        ui::takeRequest(call.thread());
        env.errors.setProcedure("FindContact");
        ui::Window* window = env.builder.build(findContactWindow());
        // Not kept in a variable because the window owns it. Made before the window opens, so that
        // its event filter and connections are in place by then.
        new FindWindow(env, call, window);
        call.open(window);
        if (auto* entry = window->control<QLineEdit>("?FIND")) entry->setFocus();
    };
}

}  // namespace vx::contacts
