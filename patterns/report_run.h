#pragma once
// The run every report shares. A report is a ReportSpec (which file, key, range,
// filter and progress rule, its page layout, whether and how it previews); the run
// reads the file through a view of its own in key order, in batches on the ticks of
// the progress window's timer (each cut by the clock at the time slice, and never
// longer than 25 ms, so that the window keeps answering), prints one detail band per
// record from the record buffer, and hands the pages to the preview (or straight to
// the printer, asking for the file when its output is one: direct_print.h).
//
// States: Starting (the procedure body), Running (ticks), Closing (progress window
// hidden; preview open), Ended (the progress window's call ends). Cancel, closing the
// progress window or a read error move from Running to Closing with RespCancelled and
// discard the pages. An empty selection shows "No Records" and ends without a report.
// The response is the call's answer and so lands in THREADRESPONSE.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "patterns/procedure_env.h"
#include "platform/print/report_document.h"
#include "platform/print/report_preview.h"
#include "platform/print/report_progress.h"
#include "platform/storage/view.h"

class QTimer;

namespace vx::ui {
class Window;
}

namespace vx::patterns {

struct ReportSpec {
    std::string name;  // the procedure's name, registered with the error manager
    data::FileId file = data::FileId::Contacts;
    int key = 0;         // index of the key giving the order
    std::string filter;  // applied to every record read; empty = none
    // The range, worked out when the run starts (the buffer's current values); unset = none.
    std::function<std::vector<storage::Value>(data::DataFiles&)> range;
    print::ProgressBy progressBy = print::ProgressBy::Count;
    int progressField = -1;  // Number, Text: the field the percentage is reckoned on
    print::ReportLayout layout;
    bool preview = true;  // false: the pages go straight to the printer
    // The file a print straight to a PDF file proposes; empty: the name and ".pdf".
    std::string fileName;
    std::optional<int> previewZoom;  // percent; unset opens the preview in tile-pages mode
    bool withMemos = false;          // read the memo fields too
    // Values of names that are no field of the file ("THEDATE"); unset = none.
    std::function<std::optional<runtime::Value>(const std::string&)> variables;
    int timeSlice = 100;  // hundredths of a second a tick should take
};

// A report procedure for `definition`; it prints through `printer`. The environment is copied.
ui::Procedure reportProcedure(const ProcedureEnv& env, ReportSpec definition,
                              print::PrinterSource printer);

// One run, owned by its progress window (findChild<ReportRun*>() on that window).
class ReportRun : public QObject {
    Q_OBJECT
public:
    enum class State { Starting, Running, Closing, Ended };

    ReportRun(const ProcedureEnv& env, ReportSpec definition, print::PrinterSource printer,
              ui::Call& call, ui::Window* window);
    ~ReportRun() override;

    State state() const { return m_state; }
    std::int64_t taken() const { return m_taken; }  // records printed
    int batchSize() const { return m_batch; }       // records the next tick takes at most
    int ticks() const { return m_ticks; }           // ticks that took records
    int percentShown() const { return m_shown; }
    ui::Response response() const { return m_response; }
    const print::ReportDocument& document() const { return *m_document; }

    // Ends the run with RespCancelled (the Cancel button).
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin();  // the window has opened: set up the view, take the first record
    void tick();   // one batch
    bool fetch();  // the next record into m_record; false at the end or on an error
    void take();   // prints the record in the buffer
    void showPercent(int pct);
    void finish(ui::Response response);
    void closeWindow();
    QWidget* callerWindow() const;             // what a dialog of the run opens over
    runtime::Value valueOf(int number) const;  // of the document's fieldNames()

    ProcedureEnv m_env;
    ReportSpec m_spec;
    print::PrinterSource m_printer;
    ui::Call& m_call;
    QPointer<ui::Window> m_window;
    QTimer* m_timer = nullptr;
    data::DataFiles::Set& m_set;
    std::unique_ptr<storage::View> m_view;
    std::deque<storage::Record> m_ahead;
    std::optional<storage::Record>
        m_last;  // the record read last: the next to print, and where paging goes on
    bool m_atEnd = false;
    bool m_readFailed = false;
    std::optional<print::ProgressRule> m_rule;
    std::shared_ptr<print::ReportDocument> m_document;
    std::vector<int> m_columns;  // by the document's field numbers: the column, or -1
    State m_state = State::Starting;
    ui::Response m_response = ui::RespCancelled;
    std::int64_t m_taken = 0;
    std::int64_t m_read = 0;  // records fetched: the count the percentage goes by
    int m_batch = 1;
    int m_ticks = 0;
    int m_shown = 0;
    bool m_fileOpen = false;
};

}  // namespace vx::patterns
