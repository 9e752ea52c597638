/*
 * Shows a report's pages in a window with a row of buttons and sends the chosen ones to a printer.
 * The page buttons, the page box and the scroll bar meet in goToPage and showCurrentPage, which
 * keep one current page, counted from 0. Printing goes through printOn, either on the dialog's own
 * copy of the printer or on the shared one, one job at a time. The job reports to printEnded,
 * which closes the window after a success and leaves it open after a failure. previewProcedure
 * turns that into the answer its caller gets.
 */
#include "platform/print/report_preview.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/print/direct_print.h"
#include "platform/print/report_renderer.h"

namespace vx::print {

namespace {

QPushButton* addButton(QHBoxLayout* row, const char* label, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(QString::fromUtf8(label));
    row->addWidget(b);
    return b;
}

QMdiSubWindow* subWindowOf(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) return sub;
    return nullptr;
}

}  // namespace

ReportPreview::ReportPreview(std::shared_ptr<const ReportDocument> document, PrinterSource printer,
                             std::optional<int> zoomPercent, QWidget* parent)
    : QWidget(parent),
      m_document(std::move(document)),
      m_printer(std::move(printer)),
      m_zoom(zoomPercent) {
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    // Having no printer is a normal case: the pages are then laid out on Letter paper, unless the
    // report names its own, and the print button stays off.
    QPrinter* target = m_printer ? m_printer() : nullptr;
    const QPageLayout base =
        target ? target->pageLayout()
               : QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
    const QSizeF paper =
        pageLayoutFor(m_document->layout(), base).fullRect(QPageLayout::Inch).size();

    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_printButton = addButton(row, "?PREVIEW:PRINT", "&Print...");
    QPushButton* zoomIn = addButton(row, "?PREVIEW:ZOOMIN", "Zoom &In");
    QPushButton* zoomOut = addButton(row, "?PREVIEW:ZOOMOUT", "Zoom &Out");
    QPushButton* tile = addButton(row, "?PREVIEW:TILE", "&Tile Pages");
    QPushButton* closeButton = addButton(row, "?PREVIEW:CLOSE", "&Close");
    // Page by page, or straight to one by its number; small, so that the row still fits
    // a frame on a small screen.
    auto navButton = [row](const char* label, const char* text, const char* tip) {
        QPushButton* b = addButton(row, label, text);
        b->setToolTip(QString::fromUtf8(tip));
        b->setMaximumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("<<")) * 2 + 12);
        return b;
    };
    QPushButton* first = navButton("?PREVIEW:FIRST", "<<", "First page");
    QPushButton* previous = navButton("?PREVIEW:PREVIOUS", "<", "Previous page");
    auto* pageLabel = new QLabel(QStringLiteral("Pa&ge:"));
    m_page = new QSpinBox;
    m_page->setObjectName(QStringLiteral("?PREVIEW:PAGE"));
    m_page->setRange(1, std::max(1, m_document->pageCount()));
    m_page->setKeyboardTracking(false);  // goes there on Enter, not at each digit
    pageLabel->setBuddy(m_page);
    auto* ofPages = new QLabel(QStringLiteral("of %1").arg(m_document->pageCount()));
    ofPages->setObjectName(QStringLiteral("?PREVIEW:PAGES:COUNT"));
    row->addWidget(pageLabel);
    row->addWidget(m_page);
    row->addWidget(ofPages);
    QPushButton* next = navButton("?PREVIEW:NEXT", ">", "Next page");
    QPushButton* last = navButton("?PREVIEW:LAST", ">>", "Last page");
    row->addStretch();
    column->addLayout(row);
    // The screen follows the printer's text layout, so it shows what prints.
    m_view = new PageView(m_document, paper, layoutDpiOf(target), this);
    m_view->setObjectName(QStringLiteral("?PREVIEW:PAGES"));
    column->addWidget(m_view, 1);
    m_printButton->setEnabled(target != nullptr);

    connect(m_printButton, &QPushButton::clicked, this, &ReportPreview::askAndPrint);
    connect(zoomIn, &QPushButton::clicked, m_view, &PageView::zoomIn);
    connect(zoomOut, &QPushButton::clicked, m_view, &PageView::zoomOut);
    connect(tile, &QPushButton::clicked, m_view, [this] { m_view->setMode(PageView::Mode::Tile); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(first, &QPushButton::clicked, this, [this] { goToPage(0); });
    connect(previous, &QPushButton::clicked, this, [this] { goToPage(currentPage() - 1); });
    connect(next, &QPushButton::clicked, this, [this] { goToPage(currentPage() + 1); });
    connect(last, &QPushButton::clicked, this, [this] { goToPage(pageCount() - 1); });
    // The box counts from 1, the pages from 0: typing 3 goes to index 2.
    connect(m_page, &QSpinBox::valueChanged, this, [this](int shown) { goToPage(shown - 1); });
    // Scrolling by hand only updates the page shown; calling goToPage here would move the view
    // again under the user.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { showCurrentPage(); });

    if (m_zoom) {
        m_view->setMode(PageView::Mode::SinglePage);
        m_view->setZoomFactor(*m_zoom / 100.0);
    } else {
        m_view->setMode(PageView::Mode::Tile);
    }
}

// A print under way ends before the printer it prints on goes.
int ReportPreview::currentPage() const { return m_atPage; }

// Takes an index out of range: with 5 pages, -1 becomes 0 and 7 becomes 4, so the buttons need no
// limits of their own. m_atPage is set before scrolling because the scroll bar's signal runs
// showCurrentPage in the middle of it, which must already find the new page.
void ReportPreview::goToPage(int index) {
    index = std::clamp(index, 0, std::max(0, pageCount() - 1));
    m_atPage = index;
    m_view->scrollToPage(index);
    showCurrentPage();
}

// Brings the page box in line with the view after a jump or a scroll; with nothing in view the
// current page stays as it was.
void ReportPreview::showCurrentPage() {
    const std::vector<int> shown = m_view->pagesInView();
    // The page gone to stays current while it is in view (the last pages cannot all be
    // scrolled to the top); otherwise the first one in view.
    if (std::find(shown.begin(), shown.end(), m_atPage) == shown.end() && !shown.empty())
        m_atPage = shown.front();
    // Without the blocker, setting the box would emit valueChanged and call goToPage, so a scroll
    // by hand would set off another one.
    const QSignalBlocker quiet(m_page);
    m_page->setValue(m_atPage + 1);
}

// The job is also a child of this widget, but children go in the base class destructor, after
// m_onePrint is gone. Ending the job still touches its printer, to finish the painter and restore
// the page settings, so it has to go first.
ReportPreview::~ReportPreview() { delete m_job; }

QSize ReportPreview::sizeHint() const {
    // A whole page at the opening zoom (a page a hand high when tiled), with the buttons.
    const QSize pages = m_view->sizeFor(m_zoom ? *m_zoom / 100.0 : 0.75);
    const QMargins m = layout()->contentsMargins();
    // Item 0 is the button row only because the constructor adds it before the view; anything
    // added above it would make this height wrong.
    const int buttons = layout()->itemAt(0)->sizeHint().height() + layout()->spacing();
    return QSize(
        std::max(pages.width(), layout()->itemAt(0)->sizeHint().width()) + m.left() + m.right(),
        pages.height() + buttons + m.top() + m.bottom());
}

void ReportPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Fits once, at the first show, so that hiding and showing again keeps the size the user gave
    // the window.
    if (!m_fitted) {
        m_fitted = true;
        fitIntoFrame();
    }
}

void ReportPreview::fitIntoFrame() {
    // The preview takes the room it needs to show a whole page, as far as the frame (or
    // the screen) has it, from the frame's top left corner.
    const QSize wanted = sizeHint();
    if (QMdiSubWindow* sub = subWindowOf(this)) {
        QMdiArea* area = sub->mdiArea();
        if (!area) return;
        const QSize room = area->viewport()->size();
        // What the frame adds in title bar and borders: 620 by 440 around a preview of 600 by 400
        // gives 20 by 40. A wanted 800 by 1000 then asks for 820 by 1040, which a room of 1000 by
        // 700 cuts to 820 by 700.
        const QSize chrome = sub->size() - size();
        sub->setGeometry(QRect(QPoint(0, 0), (wanted + chrome).boundedTo(room)));
        return;
    }
    if (!isWindow()) return;
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect avail = screen->availableGeometry();
    QRect r(QPoint(), wanted.boundedTo(avail.size() * 0.9));
    r.moveCenter(avail.center());
    setGeometry(r);
}

// QPrinter cannot be copied, so a new one takes over the settings one at a time; a further setting
// to be kept must be added here. The page range is not carried over.
std::unique_ptr<QPrinter> printerLike(const QPrinter& printer) {
    auto copy = std::make_unique<QPrinter>(QPrinter::HighResolution);
    copy->setOutputFormat(printer.outputFormat());
    if (printer.outputFormat() == QPrinter::NativeFormat)
        copy->setPrinterName(printer.printerName());
    else
        copy->setOutputFileName(printer.outputFileName());
    copy->setPageLayout(printer.pageLayout());
    copy->setFullPage(printer.fullPage());
    copy->setCopyCount(printer.copyCount());
    copy->setCollateCopies(printer.collateCopies());
    copy->setColorMode(printer.colorMode());
    copy->setDuplex(printer.duplex());
    copy->setPageOrder(printer.pageOrder());
    return copy;
}

void ReportPreview::askAndPrint() {
    QPrinter* shared = m_printer ? m_printer() : nullptr;
    // An open dialog or a running job may still use m_onePrint, and replacing it below would
    // destroy that printer under them.
    if (!shared || m_dialog || m_job) return;
    m_onePrint = printerLike(*shared);
    QPrinter* target = m_onePrint.get();
    // The shared printer names no file; the dialog would otherwise propose one in the
    // shared folder the program runs in.
    if (target->outputFormat() == QPrinter::PdfFormat && target->outputFileName().isEmpty())
        target->setOutputFileName(proposedPrintFile(QStringLiteral("Report.pdf")));
    m_dialog = new QPrintDialog(target, this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setMinMax(1, pageCount());
    m_dialog->setOption(QAbstractPrintDialog::PrintPageRange);
    // open() below returns at once, so the choice arrives here later; target is still valid then
    // because m_onePrint owns it. A choice other than a page range passes 0 and 0, which stands
    // for all pages.
    connect(m_dialog, &QDialog::accepted, this, [this, target] {
        if (target->printRange() == QPrinter::PageRange)
            printOn(*target, target->fromPage(), target->toPage());
        else
            printOn(*target, 0, 0);
    });
    // The dialog deletes itself on closing, accepted or not; clearing the pointer lets askAndPrint
    // open another.
    connect(m_dialog, &QObject::destroyed, this, [this] { m_dialog = nullptr; });
    m_dialog->open();
}

bool ReportPreview::print(int from, int to) {
    QPrinter* target = m_printer ? m_printer() : nullptr;
    return target && printOn(*target, from, to);
}

// True means that the job was started, not that it printed: the outcome arrives in printEnded, and
// the button stays off until then.
bool ReportPreview::printOn(QPrinter& target, int from, int to) {
    if (m_job) return false;
    m_job = new PrintJob(target, m_document, from, to, this);
    connect(m_job, &PrintJob::finished, this, &ReportPreview::printEnded);
    m_printButton->setEnabled(false);
    m_job->start();
    return true;
}

void ReportPreview::printEnded(bool ok) {
    // This runs inside the job's own signal, so deleting it on the spot would destroy the sender.
    // The pointer is cleared before the callbacks, so printing() is already false there and the
    // destructor cannot delete the job twice.
    if (m_job) m_job->deleteLater();
    m_job = nullptr;
    m_printButton->setEnabled(true);
    m_printed = ok;
    if (!ok) {
        // Nothing went out that the user could take as the report: say so, keep the pages.
        if (m_onPrintFailed) m_onPrintFailed();
        return;
    }
    if (m_onPrinted) m_onPrinted();
    close();
}

ui::Procedure previewProcedure(std::shared_ptr<const ReportDocument> document,
                               PrinterSource printer, std::optional<int> zoomPercent,
                               std::function<void()> printFailed) {
    return [document, printer, zoomPercent, printFailed](ui::Call& call) {
        auto* preview = new ReportPreview(document, printer, zoomPercent);
        // Closing the window without a print leaves this answer; a finished print replaces it.
        call.answer(ui::RespCancelled);
        // The call lives until its window has closed, and printing happens before that.
        ui::Call* c = &call;
        preview->setOnPrinted([c] { c->answer(ui::RespCompleted); });
        preview->setOnPrintFailed(printFailed);
        call.open(preview);
    };
}

}  // namespace vx::print
