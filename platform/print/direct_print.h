#pragma once
// A report printed straight to the printer, with no preview. The printer Print Setup sets
// up names no file: it keeps a printer, or "a PDF file" as a kind of output. When the
// output is a file, the file is asked for now, for this print only, in a save dialog that
// proposes the report's own name (a file there already is replaced only when the user
// says so); the pages go to a copy of the printer given that file, so the printer itself
// still names none and no later print writes into a file chosen here.

#include <QString>
#include <functional>
#include <memory>

#include "platform/print/report_document.h"
#include "platform/runtime/error_manager.h"

class QPrinter;
class QWidget;

namespace vx::print {

enum class DirectPrintEnd { Printed, Failed, GivenUp };

// Prints `document` on `printer`, asking for the file first when the output is one (the
// dialog over `over`'s window, proposing `proposedName` in the user's documents folder, else the
// home folder). `done` runs once with how it ended, after the dialog when there is one; the printer
// must outlive the dialog.
void printDirect(QPrinter& printer, std::shared_ptr<const ReportDocument> document, QWidget* over,
                 runtime::ErrorManager& errors, const QString& proposedName,
                 std::function<void(DirectPrintEnd)> done);

// Where a print to a file proposes `name`: the user's documents folder, else the home
// folder; never the shared folder the program runs in.
QString proposedPrintFile(const QString& name);

// The copy of `printer` a print to the file `path` goes to.
std::unique_ptr<QPrinter> printerToFile(const QPrinter& printer, const QString& path);

}  // namespace vx::print
