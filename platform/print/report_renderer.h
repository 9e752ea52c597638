#pragma once
// Paints report pages: one piece of code for the preview, the printer, PDF files and
// page pictures. Page items are placed in thousandths of an inch from the paper's top
// left corner; fonts keep their point sizes on every device.

#include <QImage>
#include <QPageLayout>
#include <QString>

#include "platform/print/report_document.h"

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace vx::print {

// Paints `page` on a painter whose device has `dpiX` x `dpiY` dots per inch and whose
// origin is the paper's top left corner.
void paintPage(QPainter& painter, const Page& page, double dpiX, double dpiY);

// The paper the layout asks for on a device whose default paper is `deviceDefault`.
QPageLayout pageLayoutFor(const ReportLayout& layout, const QPageLayout& deviceDefault);

// Prints pages `from` to `to` (1-based, inclusive; 0 = all, or to the last) of
// `document` on `printer`, with the layout's paper and orientation. The printer's own
// settings are restored afterwards. False when nothing could be printed.
bool printDocument(QPrinter& printer, const ReportDocument& document, int from = 0, int to = 0);

// Writes every page of `document` to a PDF file (Letter when the layout names no paper).
bool writePdf(const QString& path, const ReportDocument& document);

// A picture of one page at `dpi` dots per inch, white paper.
QImage pageImage(const ReportDocument& document, int pageIndex, int dpi = 96);

}  // namespace vx::print
