/*
 * Searches Contacts for pairs that may be the same person and lists them, so that a contact can be
 * opened or a pair or group merged. findDuplicates() puts up a progress window with a DuplicateRun
 * on it, which steps the finder in short slices so that the window can repaint and take a Cancel.
 * When the finder is done, the run hides its window and calls the list on the same thread, passing
 * the results on by shared_ptr. The progress window closes after the list answers.
 */
#include "contacts/duplicate_find.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "contacts/duplicate_find_window.h"
#include "contacts/merge_window.h"
#include "data/data_messages.h"
#include "data/duplicate_finder.h"
#include "data/field_ids.h"
#include "data/file_manager.h"
#include "platform/print/progress_window.h"
#include "platform/ui/batch_run.h"
#include "platform/ui/browse_list.h"
#include "platform/ui/window_host.h"

namespace vx::contacts {

namespace {

// Work a tick, and the pause between two: the finder reads pages and keeps no read open,
// so the pause is the windows' turn, not other stations'.
constexpr std::chrono::milliseconds kSlice{50};
constexpr std::chrono::milliseconds kPause{2};
// The list's columns that show the second contact of a pair.
constexpr int kFirstColumnOfB = 4;

ui::Procedure duplicateList(patterns::ProcedureEnv& env,
                            std::shared_ptr<data::DuplicateResults> results) {
    // The lambda keeps its own share of the results, so they outlive the run that found them.
    return [&env, results](ui::Call& call) {
        ui::Window* window = env.builder.build(duplicateListWindow());
        auto* list = new DuplicateList(env, call, window, results);
        call.open(window);
        list->list()->fillFirst();
        list->list()->list()->setFocus();
    };
}

// The progress window's side of the finder: a slice a tick, the thermometer after each;
// once complete, the list on this thread.
class DuplicateRun : public QObject {
public:
    // The window is the parent, so the run is destroyed with it and needs no other owner.
    DuplicateRun(patterns::ProcedureEnv& env, ui::Call& call, ui::Window* window)
        : QObject(window), m_env(env), m_call(call), m_window(window), m_set(env.data.contacts()) {
        m_set.rm.open();
        if (auto* cancel = window->control<QPushButton>("?PROGRESS:CANCEL"))
            connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
        window->installEventFilter(this);
        // Begun once the window is up, so that a message stands over it.
        QTimer::singleShot(0, this, [this] { begin(); });
    }
    ~DuplicateRun() override { end(); }

private:
    void begin() {
        if (m_finished) return;  // cancelled before it began
        // Finishing without a finder yields no results, so this path ends as a cancelled run.
        if (m_set.fm.ensureOpen() != data::Outcome::Ok || !m_set.fm.file())
            return finish();  // already told
        m_finder = std::make_unique<data::DuplicateFinder>(*m_set.fm.file());
        show();
        m_run.start(
            kPause,
            [this] {
                // A false step means there is no more to do, whether the search completed or
                // failed; finish() tells the two apart by the finder's state.
                if (!m_finder->step(kSlice)) return finish();
                show();
            },
            Qt::BusyCursor);
    }
    void show() {
        const int percent = m_finder ? m_finder->percent() : 0;
        if (QProgressBar* bar = print::thermometerOf(m_window)) bar->setValue(percent);
        if (auto* text = m_window->control<QLabel>("?PROGRESS:PCTTEXT"))
            text->setText(print::percentText(percent));
        if (auto* user = m_window->control<QLabel>("?PROGRESS:USERSTRING"))
            user->setText(QString::fromStdString(m_finder ? m_finder->doing() : std::string()));
    }
    // Complete, failed or cancelled (a Cancel, or the window closed).
    void finish() {
        // Cancel, the last step and a failed start all come here, and only the first one counts.
        // The timer is stopped before the finder is reset, since a tick would use it.
        if (m_finished) return;
        m_finished = true;
        m_run.stop();
        std::shared_ptr<data::DuplicateResults> results;
        if (m_finder) {
            m_finder->cancel();  // only while it runs: removes what it wrote
            if (m_finder->state() == data::DuplicateFinder::State::Failed)
                data::show(m_env.errors, data::Msg::RecordRetrieval,
                           m_set.fm.fields(m_finder->error()));
            results = m_finder->takeResults();
            m_finder.reset();
        }
        if (!m_window) return;
        // Hidden rather than closed, because the list is still to be called from this window's
        // call.
        m_window->hide();
        if (!results) {
            m_call.answer(ui::RespCancelled);
            return ui::closeSoon(m_window);
        }
        m_call.answer(ui::RespCompleted);
        // The callback gets a guarded pointer of its own, so it touches neither this object nor a
        // window that has since been destroyed.
        QPointer<ui::Window> progress = m_window;
        if (!m_call.call(duplicateList(m_env, std::move(results)), [progress](ui::Response) {
                if (progress) ui::closeSoon(progress);
            }))
            ui::closeSoon(m_window);
    }
    // May run twice: closing the window from its frame calls it from the event filter, and the
    // destructor calls it again. m_open makes sure Contacts is closed once for the one open in the
    // constructor. The finder goes first because it reads that file.
    void end() {
        m_run.stop();
        m_finder.reset();
        if (m_open) {
            m_open = false;
            m_set.rm.close();
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Catches a close that did not come through finish(), such as the frame's close button.
        // finish() sets m_finished before it closes the window, so its own close passes by. The
        // event is never swallowed.
        if (watched == m_window && event->type() == QEvent::Close && !m_finished) {
            m_finished = true;
            if (m_finder) m_finder->cancel();
            end();
        }
        return false;
    }

    patterns::ProcedureEnv& m_env;
    ui::Call& m_call;
    QPointer<ui::Window> m_window;
    data::DataFiles::Set& m_set;
    bool m_open = true;
    std::unique_ptr<data::DuplicateFinder> m_finder;
    ui::BatchRun m_run;
    bool m_finished = false;
};

}  // namespace

DuplicateList::DuplicateList(patterns::ProcedureEnv& env, ui::Call& call, ui::Window* window,
                             std::shared_ptr<data::DuplicateResults> results)
    : QObject(window), m_env(env), m_call(call), m_window(window), m_results(std::move(results)) {
    setObjectName(QStringLiteral("DuplicateList"));
    // Held open for the life of the list, independently of the run's own open, and released in the
    // destructor.
    m_env.data.contacts().rm.open();
    auto* table = window->control<QTableView>("?PAIRS");
    m_list = new ui::BrowseList(*window, table);
    const auto& def = data::duplicateResultsDef();
    std::vector<ui::BrowseColumn> columns;
    // Columns are taken from the window definition and matched by field name to the results'
    // columns, so a field named there must exist in duplicateResultsDef().
    if (const ui::ControlDef* c = window->definition().control("?PAIRS"))
        for (const ui::ColumnDef& column : c->columns)
            columns.push_back({column, def.columnIndex(column.field.toStdString()), 0});
    m_list->setColumns(std::move(columns));
    m_list->setReadErrorHandler([this](const storage::Error& e) {
        data::show(m_env.errors, data::Msg::RecordRetrieval, m_env.data.contacts().fm.fields(e));
    });
    auto* openButton = window->control<QPushButton>("?OPEN");
    // A double click and Ctrl+Enter press "&Open", as they press a browse's Change.
    m_list->setControls(nullptr, openButton, nullptr);
    m_list->setActionHandler([this](ui::BrowseAction a) {
        if (a == ui::BrowseAction::Change) open();
    });
    if (auto* merge = window->control<QPushButton>("?MERGE"))
        connect(merge, &QPushButton::clicked, this, [this] {
            const QStringList pids = chosen();
            if (!pids.isEmpty()) emit mergeRequested(pids);
        });
    // The merge opens above this list; the list stays as found (a merged-away contact's
    // rows open nothing and merge nothing, since the contact is gone).
    connect(this, &DuplicateList::mergeRequested, this,
            [this](const QStringList& pids) { openMergeWindow(m_env, m_call, pids); });
    if (auto* close = window->control<QPushButton>("?CLOSE")) {
        connect(close, &QPushButton::clicked, window, &QWidget::close);
        window->setEscapeButton(close);
    }
    connect(m_list, &ui::BrowseList::currentChanged, this, [this] { updateButtons(); });
    storage::Error e;
    if (auto view = m_results->view(e)) {
        ui::BrowseOrder order;
        // A blank record needs one value per results column in that column's type: an empty string
        // for text, 0 for the rest.
        for (const auto& column : def.columns)
            order.blank.values.push_back(column.type == storage::ColumnType::Text
                                             ? storage::Value(std::string())
                                             : storage::Value(std::int64_t(0)));
        m_list->setView(std::move(view), std::move(order));
    }
    if (auto* status = window->control<QLabel>("?STATUS"))
        status->setText(
            QStringLiteral("%1 pairs in %2 groups. In a company or city, each name is compared "
                           "with the next %3 in name order, and in the order of names read "
                           "backwards.")
                .arg(m_results->pairs)
                .arg(m_results->groups)
                .arg(data::kNameWindow));
    // Sets the buttons for the state at opening; after that currentChanged keeps them in step.
    updateButtons();
}

DuplicateList::~DuplicateList() {
    // The list's behaviour and its view go first: the view reads the results file, and
    // the list's filters would see the list's own children go after the list itself.
    delete m_list.data();
    // Drops this list's share only, after the view that reads the results is gone.
    m_results.reset();
    m_env.data.contacts().rm.close();
}

// Relies on the constructor, which sets this object name and makes the window the direct parent. A
// null window gives null.
DuplicateList* DuplicateList::of(QWidget* window) {
    return window ? window->findChild<DuplicateList*>(QStringLiteral("DuplicateList"),
                                                      Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// The contacts a merge would take. A PIDA of 0 marks a group's heading, which stands for all
// members of the group; another row gives its two contacts, lower number first. The result is
// empty without a current row or when the members cannot be read.
QStringList DuplicateList::chosen() const {
    QStringList out;
    const storage::Record* r = m_list ? m_list->currentRecord() : nullptr;
    if (!r) return out;
    if (r->integer(data::dup::PIDA) == 0) {
        std::vector<std::int64_t> pids;
        if (m_results->members(r->integer(data::dup::GRP), pids).ok())
            for (auto pid : pids) out << QString::number(pid);
        return out;
    }
    // Ordered as numbers before they become text: 812 and 95 give "95", "812", which a comparison
    // of strings would reverse.
    std::int64_t a = r->integer(data::dup::PIDA), b = r->integer(data::dup::PIDB);
    if (a > b) std::swap(a, b);
    return {QString::number(a), QString::number(b)};
}

void DuplicateList::updateButtons() {
    const bool any = m_list && m_list->currentRecord();
    if (auto* merge = m_window->control<QPushButton>("?MERGE")) merge->setEnabled(any);
    if (auto* open = m_window->control<QPushButton>("?OPEN")) open->setEnabled(any);
}

// Opens the form on the contact under the cursor. On a pair, the current column decides: column 3
// opens the first contact, column 4 or later the second.
void DuplicateList::open() {
    const storage::Record* r = m_list ? m_list->currentRecord() : nullptr;
    ui::Procedure form = m_env.named("UpdCustomer");
    if (!r || !form) return;
    std::int64_t pid = r->integer(data::dup::PIDA);
    if (pid == 0) {
        const QStringList all = chosen();  // a group's heading: its first contact
        pid = all.isEmpty() ? 0 : all.front().toLongLong();
    } else if (m_list->list()->currentIndex().column() >= kFirstColumnOfB) {
        pid = r->integer(data::dup::PIDB);
    }
    auto& c = m_env.data.contacts();
    if (pid == 0 || c.fm.ensureOpen() != data::Outcome::Ok) return;
    // The fetch takes its key from the shared Contacts buffer, so the buffer is emptied and given
    // just the PID.
    c.buffer.clear();
    c.buffer.setNumber(data::con::PID, pid);
    if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) return;  // gone since
    // The form reads its request from the thread, so it is set before the call. If the call is
    // refused it goes back to 0, or the next procedure on this thread could take it for its own.
    m_call.thread().setRequest(ui::ReqChange);
    if (!m_call.call(std::move(form))) m_call.thread().setRequest(0);
}

ui::Procedure findDuplicates(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        ui::takeRequest(call.thread());
        env.errors.setProcedure("FindDuplicates");
        ui::Window* window = print::buildProgressWindow(env.builder, "FindDuplicates");
        // Not leaked: the window owns it.
        new DuplicateRun(env, call, window);
        // Beside the frame, as a report's progress stands.
        ui::markTopLevel(window);
        call.open(window);
    };
}

}  // namespace vx::contacts
