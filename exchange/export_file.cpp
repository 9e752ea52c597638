/*
 * Writes the records of one data file to a CSV or vCard file, which takes its place only when
 * everything has been written. An export is begun once and then stepped until a step returns
 * false; its state then tells whether it completed, failed or was cancelled. One caller loops over
 * the steps until the end, the other takes one step per timer tick behind a progress window with a
 * Cancel button.
 */
#include "exchange/export_file.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "platform/print/progress_window.h"
#include "platform/runtime/text.h"
#include "platform/ui/batch_run.h"
#include "platform/ui/window_host.h"

namespace vx::exchange {

namespace {
constexpr const char* kTitle = "Export";

// `end` in lower case; `text` in any.
bool endsWith(const std::string& text, std::string_view end) {
    // The length is compared first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() &&
           runtime::equalsIgnoringCase(std::string_view(text).substr(text.size() - end.size()),
                                       end);
}
}  // namespace

// Any ending other than the two of vCard, or none, gives CSV; "A.VCF" counts as vCard because case
// is ignored.
ExportFormat exportFormatOf(const std::string& path) {
    return endsWith(path, ".vcf") || endsWith(path, ".vcard") ? ExportFormat::VCard
                                                              : ExportFormat::Csv;
}

// A known ending in the path wins over the filter: "list.csv" is CSV even under a vCard filter.
// The filter decides only for the rest, so "list" under a filter containing "*.vcf" becomes vCard.
ExportFormat exportFormatChosen(const std::string& path, const std::string& filter) {
    if (endsWith(path, ".csv")) return ExportFormat::Csv;
    if (exportFormatOf(path) == ExportFormat::VCard) return ExportFormat::VCard;
    return filter.find("*.vcf") != std::string::npos ? ExportFormat::VCard : ExportFormat::Csv;
}

FileExport::FileExport(data::DataFiles::Set& set, storage::ViewSpec viewSpec, std::string path,
                       ExportFormat format)
    : m_set(set), m_viewSpec(std::move(viewSpec)), m_path(std::move(path)), m_format(format) {}

// An export destroyed halfway is dropped like a cancelled one, without a message.
FileExport::~FileExport() {
    if (m_state == State::Running) dropPart();
}

// The count is taken first, while the run still exists.
void FileExport::dropPart() {
    m_written = written();
    m_run.reset();  // its view before the file
    m_out.reset();  // and the temporary with it
}

// Sets the count back to 0 after dropPart() has saved it, since nothing written so far is kept.
// The false it returns lets begin() and step() end with it directly.
bool FileExport::fail(const std::string& why) {
    dropPart();
    m_written = 0;
    m_state = State::Failed;
    m_set.fm.errors().show(kTitle, "The export to %File failed: " + why + " Nothing was written.",
                           runtime::MessageKind::Notice, {m_path, {}, {}});
    return false;
}

// Calling it again while running changes nothing and returns true.
bool FileExport::begin() {
    if (m_state == State::Running) return true;
    storage::DataFile* file = m_set.fm.file();
    if (!file) {
        m_state = State::Failed;
        return false;  // the file manager has told why
    }
    const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
    // A bare name such as "list.csv" has an empty parent path, so the current folder is meant.
    runtime::WholeFile::removeLeftovers(folder.empty() ? "." : folder.string());
    m_out = std::make_unique<runtime::WholeFile>(m_path);
    if (!m_out->open()) return fail("the file cannot be created (" + m_out->errorText() + ").");
    m_total = file->recordCount();
    // Cards are made from the contacts only; another data file is written as CSV even if vCard was
    // asked for.
    const bool cards =
        m_format == ExportFormat::VCard && m_set.fm.def().id == data::FileId::Contacts;
    m_run = std::make_unique<ExportRun>(*file, m_set.fm.def(), m_viewSpec, m_out->stream(),
                                        cards ? ExportRun::Kind::VCards : ExportRun::Kind::Csv);
    m_state = State::Running;
    return true;
}

// True means there is more to write. False means the export is over, for whatever reason, and
// state() has to be asked which.
bool FileExport::step(std::chrono::milliseconds budget) {
    if (m_state != State::Running) return false;
    if (m_run->step(budget)) return true;
    // A write the file refused is told by its own error number, whatever came after it.
    if (!m_run->error().ok())
        return fail((m_out->errorNumber() ? exportWriteError(m_out->errorNumber()) : m_run->error())
                        .describe() +
                    ".");
    // The count is saved before the run goes, and the run goes before the commit because it writes
    // into the stream of m_out.
    m_written = m_run->written();
    m_run.reset();
    if (!m_out->commit()) return fail(exportWriteError(m_out->errorNumber()).describe() + ".");
    m_out.reset();
    m_state = State::Complete;
    m_set.fm.errors().show(kTitle,
                           std::to_string(m_written) +
                               (m_written == 1 ? " record was" : " records were") +
                               " written to %File.",
                           runtime::MessageKind::Information, {m_path, {}, {}});
    return false;
}

// Does nothing once the export is over, so a completed one stays Complete.
void FileExport::cancel() {
    if (m_state != State::Running) return;
    dropPart();
    m_state = State::Cancelled;
}

// Blocks until the export is over. If begin() fails no step is taken, and `written` is 0 after any
// failure.
bool exportToFile(data::DataFiles::Set& set, const storage::ViewSpec& viewSpec,
                  const std::string& path, ExportFormat format, std::int64_t& written) {
    FileExport e(set, viewSpec, path, format);
    if (e.begin())
        while (e.step(std::chrono::hours(1))) {
        }
    written = e.written();
    return e.state() == FileExport::State::Complete;
}

namespace {

// The progress window's side of an export: a step a tick, the thermometer after each.
class ExportProgress : public QObject {
public:
    // The window is the QObject parent, so this object is destroyed with it. The rm.open() here is
    // matched by the close in end().
    ExportProgress(patterns::ProcedureEnv& env, ui::Call& call, ui::Window* window,
                   data::FileId file, storage::ViewSpec viewSpec, std::string path,
                   ExportFormat format, std::shared_ptr<std::int64_t> written)
        : QObject(window),
          m_call(call),
          m_window(window),
          m_set(env.data.of(file)),
          m_written(std::move(written)) {
        m_set.rm.open();
        m_export = std::make_unique<FileExport>(m_set, std::move(viewSpec), path, format);
        if (auto* user = window->control<QLabel>("?PROGRESS:USERSTRING"))
            user->setText("Exporting to " +
                          QString::fromStdString(std::filesystem::path(path).filename()));
        if (auto* cancel = window->control<QPushButton>("?PROGRESS:CANCEL"))
            connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
        window->installEventFilter(this);
        // Begun once the window is up, so that a message stands over it.
        QTimer::singleShot(0, this, [this] {
            if (!m_export->begin()) return finish();
            show();
            m_run.start(
                data::kBatchPause,
                [this] {
                    if (!m_export->step(exportSlice)) return finish();
                    show();
                },
                Qt::BusyCursor);
        });
    }
    ~ExportProgress() override { end(); }

private:
    // The total is raised to at least 1 so that an empty file does not divide by zero, and the
    // result is capped because the total was counted at the start: 50 of 200 gives 25, 250 of 200
    // gives 100 and not 125.
    void show() {
        const std::int64_t total = std::max<std::int64_t>(m_export->total(), 1);
        const int percent = int(std::min<std::int64_t>(100, m_export->written() * 100 / total));
        if (QProgressBar* bar = print::thermometerOf(m_window)) bar->setValue(percent);
        if (auto* text = m_window->control<QLabel>("?PROGRESS:PCTTEXT"))
            text->setText(print::percentText(percent));
    }
    // Complete, failed or cancelled (a Cancel, or the window closed).
    void finish() {
        // Cancel, a failed begin and the last step all lead here; only the first gets through.
        if (m_finished) return;
        m_finished = true;
        m_export->cancel();  // only while it runs
        const bool complete = m_export->state() == FileExport::State::Complete;
        // Read before end() destroys the export, and stored before the call is answered so that
        // the caller finds the count ready.
        if (m_written) *m_written = complete ? m_export->written() : 0;
        end();
        m_call.answer(complete ? ui::RespCompleted : ui::RespCancelled);
        if (!m_window) return;
        m_window->hide();
        // Closed once this tick has returned, as a report's progress window is.
        ui::closeSoon(m_window);
    }
    // The timer stops first so that no tick meets a missing export, and the export goes before rm
    // is closed under it. Runs again from the destructor, where the test on m_export keeps the
    // close from happening twice.
    void end() {
        m_run.stop();
        if (m_export) {
            m_export.reset();
            m_set.rm.close();
        }
    }
    // Closing the window during an export counts as a cancel with 0 written. It returns false so
    // that the close itself still goes ahead, and m_finished lets the close asked for by finish()
    // pass untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Close && !m_finished) {
            m_finished = true;
            if (m_export) m_export->cancel();
            if (m_written) *m_written = 0;
            end();
        }
        return false;
    }

    ui::Call& m_call;
    QPointer<ui::Window> m_window;
    data::DataFiles::Set& m_set;
    std::shared_ptr<std::int64_t> m_written;
    std::unique_ptr<FileExport> m_export;
    ui::BatchRun m_run;
    bool m_finished = false;
};

}  // namespace

// The procedure keeps copies of its arguments but only a reference to `env`, which must outlive
// it.
ui::Procedure exportProcedure(patterns::ProcedureEnv& env, data::FileId file,
                              storage::ViewSpec viewSpec, std::string path, ExportFormat format,
                              std::shared_ptr<std::int64_t> written) {
    return [&env, file, viewSpec, path, format, written](ui::Call& call) {
        ui::takeRequest(call.thread());
        ui::Window* window = print::buildProgressWindow(env.builder, "ExportFile");
        // Not deleted here: the window owns it.
        new ExportProgress(env, call, window, file, viewSpec, path, format, written);
        // Beside the frame, as a report's progress stands.
        ui::markTopLevel(window);
        call.open(window);
    };
}

}  // namespace vx::exchange
