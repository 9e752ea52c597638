/*
 * Sends a finished report to its output without a preview. For PDF output, printDirect asks for a
 * path through a save dialog that opens on proposedPrintFile's suggestion, then prints on a copy
 * from printerToFile. For other output it prints on the given printer at once. Each route reports
 * its end through `done`, which may be empty.
 */
#include "platform/print/direct_print.h"

#include <QDir>
#include <QPrinter>
#include <QStandardPaths>

#include "platform/print/report_preview.h"
#include "platform/print/report_renderer.h"
#include "platform/ui/file_choice.h"

namespace vx::print {

QString proposedPrintFile(const QString& name) {
    // A printed report is the user's own, not the office's.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents path can be known to the system while the folder itself is missing, so its
    // existence is tested too.
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return QDir(folder).filePath(name);
}

std::unique_ptr<QPrinter> printerToFile(const QPrinter& printer, const QString& path) {
    std::unique_ptr<QPrinter> copy = printerLike(printer);
    copy->setOutputFormat(QPrinter::PdfFormat);
    copy->setOutputFileName(path);
    return copy;
}

void printDirect(QPrinter& printer, std::shared_ptr<const ReportDocument> document, QWidget* over,
                 runtime::ErrorManager& errors, const QString& proposedName,
                 std::function<void(DirectPrintEnd)> done) {
    if (printer.outputFormat() != QPrinter::PdfFormat) {
        const bool ok = printDocument(printer, *document);
        if (done) done(ok ? DirectPrintEnd::Printed : DirectPrintEnd::Failed);
        return;
    }
    const QString proposed = proposedPrintFile(proposedName);
    const QPrinter* shared = &printer;
    // The callbacks hold `document` and `done` by value, so both last as long as the dialog needs
    // them; the printer is held by bare pointer.
    ui::chooseFile(
        over, errors, ui::FileChoice::Save, QStringLiteral("Print to File"),
        {QStringLiteral("PDF files (*.pdf)")},
        [shared, document, done](const QString& path, const QString&) {
            const std::unique_ptr<QPrinter> target = printerToFile(*shared, path);
            const bool ok = printDocument(*target, *document);
            if (done) done(ok ? DirectPrintEnd::Printed : DirectPrintEnd::Failed);
        },
        proposed,
        [done] {
            if (done) done(DirectPrintEnd::GivenUp);
        });
}

}  // namespace vx::print
