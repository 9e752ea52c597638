/*
 * Lets the user choose the printer, paper and orientation, and writes the choice into the caller's
 * QPrinter. The constructor reads the printer's present settings into the widgets; from then on
 * the widgets hold the choice, and the printer is not touched until accept() calls apply(). The
 * data behind the selected printer entry drives the rest: it decides between device and file, and
 * printerChosen() refills the paper list from it.
 */
#include "platform/print/print_setup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx::print {

namespace {

// The paper a file can take: what an office prints reports and envelopes on.
const QList<QPageSize> kFilePapers = {
    QPageSize(QPageSize::Letter), QPageSize(QPageSize::Legal), QPageSize(QPageSize::Executive),
    QPageSize(QPageSize::A4),     QPageSize(QPageSize::A5),    QPageSize(QPageSize::Envelope10),
};

}  // namespace

PrintSetupDialog::PrintSetupDialog(QPrinter& printer, QWidget* parent)
    : QDialog(parent), m_printer(printer) {
    setObjectName(QStringLiteral("PrintSetup"));
    setWindowTitle(QStringLiteral("Print Setup"));

    m_printers = new QComboBox;
    m_printers->setObjectName(QStringLiteral("?SETUP:PRINTER"));
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        m_printers->addItem(name, name);
    // The empty data string marks this entry as the file choice for toFile(). It must stay last,
    // because the selection below finds it by position.
    m_printers->addItem(QStringLiteral("Print to File (PDF)"), QString());
    m_paper = new QComboBox;
    m_paper->setObjectName(QStringLiteral("?SETUP:PAPER"));
    m_portrait = new QRadioButton(QStringLiteral("P&ortrait"));
    m_portrait->setObjectName(QStringLiteral("?SETUP:PORTRAIT"));
    m_landscape = new QRadioButton(QStringLiteral("&Landscape"));
    m_landscape->setObjectName(QStringLiteral("?SETUP:LANDSCAPE"));

    auto* printerGroup = new QGroupBox(QStringLiteral("Printer"));
    auto* printerForm = new QFormLayout(printerGroup);
    printerForm->addRow(QStringLiteral("&Name:"), m_printers);
    auto* paperGroup = new QGroupBox(QStringLiteral("Paper"));
    auto* paperForm = new QFormLayout(paperGroup);
    paperForm->addRow(QStringLiteral("Si&ze:"), m_paper);
    auto* orientationGroup = new QGroupBox(QStringLiteral("Orientation"));
    auto* orientationRow = new QHBoxLayout(orientationGroup);
    orientationRow->addWidget(m_portrait);
    orientationRow->addWidget(m_landscape);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(printerGroup);
    column->addWidget(paperGroup);
    column->addWidget(orientationGroup);
    column->addWidget(buttons);

    const bool file = printer.outputFormat() == QPrinter::PdfFormat;
    // With two system printers the box has three entries, so PDF output selects index 2. A printer
    // name no longer in the list gives -1 and falls back to the first entry.
    const int at = file ? m_printers->count() - 1 : m_printers->findData(printer.printerName());
    m_printers->setCurrentIndex(at < 0 ? 0 : at);
    // Called by hand because the signal is not connected yet. The paper box must be filled before
    // the printer's current size can be looked up in it.
    printerChosen();
    // A size the list does not offer leaves the first entry selected, as printerChosen() set it.
    const int paper = m_paper->findData(printer.pageLayout().pageSize().id());
    if (paper >= 0) m_paper->setCurrentIndex(paper);
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)
        ->setChecked(true);

    connect(m_printers, &QComboBox::currentIndexChanged, this, &PrintSetupDialog::printerChosen);
    // QDialog::accept is virtual, so OK reaches the override below and applies the choices; Cancel
    // goes to reject() and skips apply().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool PrintSetupDialog::toFile() const { return m_printers->currentData().toString().isEmpty(); }

// Refills the paper box and keeps the selected size if the new printer offers it too; otherwise
// the first size is selected.
void PrintSetupDialog::printerChosen() {
    // The paper sizes are the chosen printer's own; a file takes the office's usual ones.
    const QVariant kept = m_paper->currentData();
    QList<QPageSize> sizes;
    if (!toFile())
        sizes =
            QPrinterInfo::printerInfo(m_printers->currentData().toString()).supportedPageSizes();
    // Also covers a printer that reports no sizes, so the paper box does not end up empty and
    // apply() has a size to read.
    if (sizes.isEmpty()) sizes = kFilePapers;
    m_paper->clear();
    for (const QPageSize& s : sizes) m_paper->addItem(s.name(), int(s.id()));
    // On the first call the box is still empty and `kept` is invalid, so there is nothing to look
    // up.
    const int again = kept.isValid() ? m_paper->findData(kept) : -1;
    m_paper->setCurrentIndex(again >= 0 ? again : 0);
}

void PrintSetupDialog::apply() {
    if (toFile()) {
        // Clearing the name first: Qt takes an empty name for the native printer, and a
        // name kept from before would be written into by every print after.
        m_printer.setOutputFileName(QString());
        m_printer.setOutputFormat(QPrinter::PdfFormat);
    } else {
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(m_printers->currentData().toString());
    }
    // Paper and orientation follow the switch of output, so they are set on the printer or file
    // kind just chosen.
    m_printer.setPageSize(QPageSize(QPageSize::PageSizeId(m_paper->currentData().toInt())));
    m_printer.setPageOrientation(m_landscape->isChecked() ? QPageLayout::Landscape
                                                          : QPageLayout::Portrait);
}

void PrintSetupDialog::accept() {
    // Applied before the dialog closes, so whoever is told of the acceptance already finds the
    // printer set.
    apply();
    QDialog::accept();
}

}  // namespace vx::print
