#pragma once
// Paints report pages: one piece of code for the preview, the printer, PDF files and
// page pictures. Page items are placed in thousandths of an inch from the paper's top
// left corner; fonts keep their point sizes on every device.
//
// Text is laid out against one resolution, the printer's, whatever device paints it:
// the screen paints the printer's layout scaled down, so line breaks, the last line a
// box holds and where a field is cut are the same in the preview, on paper and in a
// PDF file. What a box cuts off is not painted at all: a line of a wrapped box that does
// not fit its height in full and the characters past the edge of a one-line field.

#include <QImage>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QString>
#include <memory>

#include "platform/print/report_document.h"

class QPainter;
class QPagedPaintDevice;
class QPrinter;
class QTimer;

namespace vx::print {

class PrintSession;

// The resolution text is laid out at when no printer is named: a PDF file's.
inline constexpr double kLayoutDpi = 1200;

// The resolution `printer` lays text out at (kLayoutDpi without a printer).
double layoutDpiOf(const QPrinter* printer);

// Paints `page` on a painter whose device has `dpiX` x `dpiY` dots per inch and whose
// origin is the paper's top left corner, its text laid out at `layoutDpi`.
void paintPage(QPainter& painter, const Page& page, double dpiX, double dpiY,
               double layoutDpi = kLayoutDpi);

// One line of a text item as it paints: its text and its box in thousandths of an inch
// on the paper. For tests that compare devices, and what paintPage draws.
struct TextLine {
    QString text;
    QRectF rect;
};
std::vector<TextLine> textLines(const PageItem& item, double layoutDpi = kLayoutDpi);

// The paper the layout asks for on a device whose default paper is `deviceDefault`.
QPageLayout pageLayoutFor(const ReportLayout& layout, const QPageLayout& deviceDefault);

// Prints pages `from` to `to` (1-based, inclusive; 0 = all, or to the last) of
// `document` on `printer`, with the layout's paper and orientation. The printer's own
// settings are restored afterwards. False when nothing could be printed.
bool printDocument(QPrinter& printer, const ReportDocument& document, int from = 0, int to = 0);

// The same print in timed batches of pages, so that the event loop keeps running while
// a long report goes to the printer. finished(ok) once the job has ended; `ok` false
// when the printer could not be opened or a page failed. The printer must outlive it.
class PrintJob : public QObject {
    Q_OBJECT
public:
    PrintJob(QPrinter& printer, std::shared_ptr<const ReportDocument> document, int from = 0,
             int to = 0, QObject* parent = nullptr);
    ~PrintJob() override;

    // Opens the printer and paints the first batch; the rest follow on the event loop.
    void start();
    int pagesPrinted() const { return m_next - m_from; }
    bool running() const { return m_running; }

signals:
    void finished(bool ok);

private:
    void batch();
    void end(bool ok);

    std::unique_ptr<PrintSession> m_session;
    std::shared_ptr<const ReportDocument> m_document;
    QTimer* m_timer = nullptr;
    int m_from = 1, m_to = 0, m_next = 1;
    bool m_running = false;
};

// Writes every page of `document` to a PDF file (Letter when the layout names no paper),
// whole (runtime::WholeFile): a file there stays as it was unless every page is on disk.
bool writePdf(const QString& path, const ReportDocument& document);

// A picture of one page at `dpi` dots per inch, white paper.
QImage pageImage(const ReportDocument& document, int pageIndex, int dpi = 96);

}  // namespace vx::print
