#pragma once
// The print preview of a report: its pages on screen, zoom, and printing to the
// printer chosen with "Print Setup ...". Only what the user prints from here reaches
// the printer; closing the preview without printing discards the pages.

#include <QPrinter>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/print/report_document.h"
#include "platform/ui/logical_thread.h"

class QPrintPreviewWidget;
class QPrintDialog;

namespace vx::print {

// The printer a report prints to (the process-wide one); nullptr: no printer.
using PrinterSource = std::function<QPrinter*()>;

class ReportPreview : public QWidget {
    Q_OBJECT
public:
    // `zoomPercent` unset opens in the tile-pages mode; the user may zoom either way.
    ReportPreview(std::shared_ptr<const ReportDocument> document, PrinterSource printer,
                  std::optional<int> zoomPercent, QWidget* parent = nullptr);

    QPrintPreviewWidget* view() const { return m_view; }
    int pageCount() const { return int(m_document->pages().size()); }
    bool printed() const { return m_printed; }

    // Asks which pages to print (the print dialog, not modal); prints them and closes.
    void askAndPrint();
    // Prints pages `from` to `to` (0 = all) to the printer and closes the preview.
    bool print(int from = 0, int to = 0);
    // The print dialog askAndPrint opened, while it is open.
    QPrintDialog* printDialog() const { return m_dialog; }
    // Runs once the pages have gone to the printer, before the preview closes.
    void setOnPrinted(std::function<void()> f) { m_onPrinted = std::move(f); }

private:
    std::shared_ptr<const ReportDocument> m_document;
    PrinterSource m_printer;
    QPrinter m_screen;  // the preview's own device, laid out as the report's paper
    QPrintPreviewWidget* m_view = nullptr;
    QPrintDialog* m_dialog = nullptr;
    bool m_printed = false;
    std::function<void()> m_onPrinted;
};

// A procedure that shows the pages in a preview on the caller's thread and answers
// RespCompleted when they were printed, RespCancelled when the preview was left.
ui::Procedure previewProcedure(std::shared_ptr<const ReportDocument> document,
                               PrinterSource printer, std::optional<int> zoomPercent);

}  // namespace vx::print
