#pragma once
// The print preview of a report: its pages on screen, zoom, and printing to the
// printer chosen with "Print Setup ...". Only what the user prints from here reaches
// the printer; closing the preview without printing discards the pages. A print that
// fails is told and leaves the preview open with its pages. What the print dialog
// chooses (a file, copies, another printer) is for that one print: it works on a copy
// of the shared printer, so no later report prints into a file chosen here.

#include <QPrinter>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/print/page_view.h"
#include "platform/print/report_document.h"
#include "platform/ui/logical_thread.h"

class QPrintDialog;
class QSpinBox;
class QPushButton;

namespace vx::print {

class PrintJob;

// The printer a report prints to (the process-wide one); nullptr: no printer.
using PrinterSource = std::function<QPrinter*()>;

class ReportPreview : public QWidget {
    Q_OBJECT
public:
    // `zoomPercent` unset opens in the tile-pages mode; the user may zoom either way.
    ReportPreview(std::shared_ptr<const ReportDocument> document, PrinterSource printer,
                  std::optional<int> zoomPercent, QWidget* parent = nullptr);
    ~ReportPreview() override;

    PageView* view() const { return m_view; }
    int pageCount() const { return m_document->pageCount(); }
    bool printed() const { return m_printed; }
    bool printing() const { return m_job != nullptr; }

    // Asks which pages to print (the print dialog, not modal, over a copy of the
    // printer); prints them there and closes.
    void askAndPrint();
    // Starts printing pages `from` to `to` (0 = all) on the printer, in batches; once
    // they are out the preview closes, if that fails it tells so and stays open. False
    // when there is no printer or a print is under way.
    bool print(int from = 0, int to = 0);
    // The print dialog askAndPrint opened, while it is open.
    QPrintDialog* printDialog() const { return m_dialog; }
    // Runs once the pages have gone to the printer, before the preview closes.
    void setOnPrinted(std::function<void()> f) { m_onPrinted = std::move(f); }
    // Tells the user that a print failed (the preview stays open).
    void setOnPrintFailed(std::function<void()> f) { m_onPrintFailed = std::move(f); }

    QSize sizeHint() const override;

    // The page shown as current (0-based): the one gone to while it is in view, else the
    // first in view; and going to one (clamped to the pages there are).
    int currentPage() const;
    void goToPage(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool printOn(QPrinter& printer, int from, int to);
    void showCurrentPage();
    void printEnded(bool ok);
    void fitIntoFrame();

    std::shared_ptr<const ReportDocument> m_document;
    PrinterSource m_printer;
    std::optional<int> m_zoom;
    PageView* m_view = nullptr;
    QPushButton* m_printButton = nullptr;
    QSpinBox* m_page = nullptr;
    int m_atPage = 0;
    QPrintDialog* m_dialog = nullptr;
    std::unique_ptr<QPrinter> m_onePrint;  // the print dialog's printer, for its print only
    PrintJob* m_job = nullptr;
    bool m_printed = false;
    bool m_fitted = false;
    std::function<void()> m_onPrinted;
    std::function<void()> m_onPrintFailed;
};

// A procedure that shows the pages in a preview on the caller's thread and answers
// RespCompleted when they were printed, RespCancelled when the preview was left.
// `printFailed` tells the user that a print from the preview failed.
// A printer set up as `printer` is (the device, paper, orientation, copies, colour,
// duplex), for one print: what is changed on it stays there.
std::unique_ptr<QPrinter> printerLike(const QPrinter& printer);

ui::Procedure previewProcedure(std::shared_ptr<const ReportDocument> document,
                               PrinterSource printer, std::optional<int> zoomPercent,
                               std::function<void()> printFailed = {});

}  // namespace vx::print
