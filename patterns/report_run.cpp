#include "patterns/report_run.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "data/data_messages.h"
#include "platform/print/direct_print.h"
#include "platform/print/progress_window.h"
#include "platform/print/report_renderer.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"

namespace vx::patterns {

namespace {

// Records a read asks the view for: the quick-scan read-ahead of long sequential reads.
constexpr int kReadAhead = 500;
// The progress window's timer: every hundredth of a second.
constexpr int kTickMs = 10;
// The longest a tick takes records, whatever the time slice: the event loop (Cancel, the
// window's painting) must never wait a tenth of a second, and an overdue timer may run
// two ticks back to back.
constexpr double kTickBudgetMs = 25;

}  // namespace

ui::Procedure reportProcedure(const ProcedureEnv& env, ReportSpec definition,
                              print::PrinterSource printer) {
    // The captures are copies, but ProcedureEnv itself holds references, so the data files, error
    // manager and builder must outlive each run.
    return [env, definition, printer](ui::Call& call) {
        ui::takeRequest(call.thread());
        ui::Window* window =
            print::buildProgressWindow(env.builder, QString::fromStdString(definition.name));
        new ReportRun(env, definition, printer, call, window);
        // Beside the frame, not inside it: it stands for the run wherever it was started.
        ui::markTopLevel(window);
        call.open(window);
    };
}

// m_set is looked up through m_spec, which must therefore stay declared before it; definition has
// been moved from.
ReportRun::ReportRun(const ProcedureEnv& env, ReportSpec definition, print::PrinterSource printer,
                     ui::Call& call, ui::Window* window)
    : QObject(window),
      m_env(env),
      m_spec(std::move(definition)),
      m_printer(std::move(printer)),
      m_call(call),
      m_window(window),
      m_set(env.data.of(m_spec.file)) {
    setObjectName(QStringLiteral("ReportRun"));
    m_env.errors.setProcedure(m_spec.name);
    m_set.rm.open();
    m_fileOpen = true;
    if (auto* user = window->control<QLabel>(QStringLiteral("?PROGRESS:USERSTRING"))) user->clear();
    if (auto* cancel = window->control<QPushButton>(QStringLiteral("?PROGRESS:CANCEL")))
        connect(cancel, &QPushButton::clicked, this, &ReportRun::cancel);
    window->installEventFilter(this);
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &ReportRun::tick);
    m_timer->start();
}

// The view reads from the file, so it goes first; left to member destruction, it would outlive the
// close.
ReportRun::~ReportRun() {
    m_view.reset();
    if (m_fileOpen) m_set.rm.close();
    m_env.errors.setProcedure({});
}

// The event is passed on, so the window still closes; finish() only settles the answer first.
bool ReportRun::eventFilter(QObject* watched, QEvent* event) {
    // Closing the progress window while it reads is a Cancel.
    if (watched == m_window && event->type() == QEvent::Close &&
        (m_state == State::Starting || m_state == State::Running))
        finish(ui::RespCancelled);
    return QObject::eventFilter(watched, event);
}

void ReportRun::cancel() {
    if (m_state == State::Starting || m_state == State::Running) finish(ui::RespCancelled);
}

runtime::Value ReportRun::valueOf(int number) const {
    const int index = m_columns[size_t(number)];
    if (index >= 0) return m_set.buffer.value(index);
    if (m_spec.variables)
        if (auto v = m_spec.variables(m_document->fieldNames()[size_t(number)])) return *v;
    return runtime::Value();
}

void ReportRun::begin() {
    data::FileManager& fm = m_set.fm;
    if (fm.ensureOpen() != data::Outcome::Ok) return finish(ui::RespCancelled);  // already reported
    storage::DataFile* file = fm.file();
    if (!file) return finish(ui::RespCancelled);
    file->driverString("QUICKSCAN=on");

    storage::ViewSpec viewSpec;
    viewSpec.key = m_spec.key;
    viewSpec.filter = m_spec.filter;
    if (m_spec.range) viewSpec.rangeEqual = m_spec.range(m_env.data);
    viewSpec.withMemos = m_spec.withMemos;
    storage::Error e;
    m_view = file->view(viewSpec, e);
    if (!m_view || !e.ok()) {
        data::show(m_env.errors, data::Msg::RecordRetrieval, fm.fields(e));
        return finish(ui::RespCancelled);
    }

    // The progress field's lowest and highest values: those of the first and the last
    // record in key order.
    if (m_spec.progressBy == print::ProgressBy::Count) {
        m_rule = print::ProgressRule::count();
    } else {
        std::vector<storage::Record> first, last;
        e = m_view->first(1, first);
        if (e.ok()) e = m_view->last(1, last);
        if (!e.ok()) {
            data::show(m_env.errors, data::Msg::RecordRetrieval, fm.fields(e));
            return finish(ui::RespCancelled);
        }
        if (!first.empty() && !last.empty()) {
            const int f = m_spec.progressField;
            if (m_spec.progressBy == print::ProgressBy::Number)
                m_rule = print::ProgressRule::number(first[0].integer(f), last[0].integer(f));
            else
                m_rule = print::ProgressRule::text(first[0].text(f), last[0].text(f));
        }
    }

    m_taken = 0;
    if (!fetch()) {
        if (m_readFailed) return finish(ui::RespCancelled);
        m_timer->stop();  // the notice may wait for the user
        data::show(m_env.errors, data::Msg::NoRecords);
        return finish(ui::RespCancelled);
    }
    m_document = std::make_shared<print::ReportDocument>(m_spec.layout);
    // Every name the layout shows, found once: a field's column, or -1 for a variable.
    m_columns.clear();
    for (const std::string& name : m_document->fieldNames())
        m_columns.push_back(m_set.buffer.indexOf(name));
    m_state = State::Running;
}

// Refills only when m_ahead is empty, so m_last is then the final record of the previous page and
// after() carries on behind it. An empty page marks the end, not a short one: 1200 records come as
// 500, 500, 200, then none. On false, m_readFailed tells an error from the end.
bool ReportRun::fetch() {
    if (m_ahead.empty() && !m_atEnd) {
        std::vector<storage::Record> page;
        const storage::Error e =
            m_last ? m_view->after(*m_last, kReadAhead, page) : m_view->first(kReadAhead, page);
        if (!e.ok()) {
            m_readFailed = true;
            data::show(m_env.errors, data::Msg::RecordRetrieval, m_set.fm.fields(e));
            return false;
        }
        if (page.empty()) m_atEnd = true;
        for (auto& r : page) m_ahead.push_back(std::move(r));
    }
    if (m_ahead.empty()) return false;
    m_last = std::move(m_ahead.front());
    m_ahead.pop_front();
    ++m_read;
    if (m_rule) {
        const storage::Record& r = *m_last;
        const int f = m_spec.progressField;
        int pct = 1;
        // Count is tested first because progressField may be -1 then, which must not index
        // r.values. Otherwise the stored type picks the overload.
        if (m_spec.progressBy == print::ProgressBy::Count)
            pct = m_rule->percent(std::int64_t(0), m_read);
        else if (std::holds_alternative<std::int64_t>(r.values[size_t(f)]))
            pct = m_rule->percent(r.integer(f), m_read);
        else
            pct = m_rule->percent(r.text(f), m_read);
        showPercent(pct);
    }
    return true;
}

void ReportRun::take() {
    // The buffer is shared with every window: load the record just before printing it.
    m_set.buffer.record() = *m_last;
    m_document->printDetail(print::NumberedSource([this](int number) { return valueOf(number); }));
    ++m_taken;
}

void ReportRun::tick() {
    if (m_state == State::Starting) return begin();
    if (m_state != State::Running) return;
    // The batch grows from one record as ticks come in short, and is cut by the clock
    // as well: a count fitted to the ticks before overshoots whenever a record or a read
    // takes longer than those before it.
    QElapsedTimer clock;
    clock.start();
    const double budgetMs = std::min(m_spec.timeSlice * 10.0, kTickBudgetMs);
    for (int i = 0; i < m_batch && m_state == State::Running; ++i) {
        take();
        if (!fetch()) finish(m_readFailed ? ui::RespCancelled : ui::RespCompleted);
        if (double(clock.nsecsElapsed()) / 1e6 >= budgetMs) break;
    }
    ++m_ticks;
    // The clock guards the slice, so the count may grow four times a tick rather than
    // two: from one record to a full slice in half the ticks.
    m_batch = print::nextBatchSize(m_batch, double(clock.nsecsElapsed()) / 1e6, budgetMs, 4);
}

void ReportRun::showPercent(int pct) {
    if (pct == m_shown) return;
    m_shown = pct;
    if (!m_window) return;
    if (QProgressBar* bar = print::thermometerOf(m_window)) bar->setValue(pct);
    if (auto* text = m_window->control<QLabel>(QStringLiteral("?PROGRESS:PCTTEXT")))
        text->setText(print::percentText(pct));
}

void ReportRun::finish(ui::Response response) {
    if (m_state == State::Closing || m_state == State::Ended) return;
    m_timer->stop();
    m_state = State::Closing;
    if (m_window) m_window->hide();
    if (response != ui::RespCompleted || !m_document) {
        m_document.reset();  // whatever was built is discarded
        m_response = response;
        m_call.answer(response);
        return closeWindow();
    }
    m_document->endPage();
    if (!m_spec.preview) {
        // Completed only once the pages are on the printer: a missing printer or a failed
        // print is not a printed report.
        QPointer<ReportRun> self = this;
        auto ended = [self](print::DirectPrintEnd end) {
            if (!self) return;
            if (end == print::DirectPrintEnd::Failed)
                self->m_env.errors.show("Print Error", "The report could not be printed.",
                                        runtime::MessageKind::Notice);
            self->m_response =
                end == print::DirectPrintEnd::Printed ? ui::RespCompleted : ui::RespCancelled;
            self->m_call.answer(self->m_response);
            self->closeWindow();
        };
        QPrinter* printer = m_printer ? m_printer() : nullptr;
        if (!printer) return ended(print::DirectPrintEnd::Failed);
        const std::string file = m_spec.fileName.empty() ? m_spec.name + ".pdf" : m_spec.fileName;
        return print::printDirect(*printer, m_document, callerWindow(), m_env.errors,
                                  QString::fromStdString(file), ended);
    }
    m_response = response;
    m_call.answer(response);
    QPointer<ReportRun> self = this;
    const ProcedureEnv env = m_env;
    auto printFailed = [env] {
        env.errors.show("Print Error", "The report could not be printed.",
                        runtime::MessageKind::Notice);
    };
    m_call.call(print::previewProcedure(m_document, m_printer, m_spec.previewZoom, printFailed),
                [self](ui::Response) {
                    if (self) self->closeWindow();
                });
}

QWidget* ReportRun::callerWindow() const {
    // The window below the (hidden) progress window on this thread: the one that asked.
    const std::vector<QWidget*> stack = m_call.thread().windows();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (*it != m_window && (*it)->isVisible()) return *it;
    return QApplication::activeWindow();
}

void ReportRun::closeWindow() {
    m_state = State::Ended;
    ui::closeSoon(m_window);
}

}  // namespace vx::patterns
