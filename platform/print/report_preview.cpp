#include "platform/print/report_preview.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/print/report_renderer.h"

namespace vx::print {

namespace {

QPushButton* addButton(QHBoxLayout* row, const char* label, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(QString::fromUtf8(label));
    row->addWidget(b);
    return b;
}

}  // namespace

ReportPreview::ReportPreview(std::shared_ptr<const ReportDocument> document, PrinterSource printer,
                             std::optional<int> zoomPercent, QWidget* parent)
    : QWidget(parent),
      m_document(std::move(document)),
      m_printer(std::move(printer)),
      m_screen(QPrinter::ScreenResolution) {
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    QPrinter* target = m_printer ? m_printer() : nullptr;
    const QPageLayout base =
        target ? target->pageLayout()
               : QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
    m_screen.setFullPage(true);
    m_screen.setPageLayout(pageLayoutFor(m_document->layout(), base));

    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    QPushButton* printButton = addButton(row, "?PREVIEW:PRINT", "&Print...");
    QPushButton* zoomIn = addButton(row, "?PREVIEW:ZOOMIN", "Zoom &In");
    QPushButton* zoomOut = addButton(row, "?PREVIEW:ZOOMOUT", "Zoom &Out");
    QPushButton* tile = addButton(row, "?PREVIEW:TILE", "&Tile Pages");
    QPushButton* closeButton = addButton(row, "?PREVIEW:CLOSE", "&Close");
    row->addStretch();
    column->addLayout(row);
    m_view = new QPrintPreviewWidget(&m_screen, this);
    m_view->setObjectName(QStringLiteral("?PREVIEW:PAGES"));
    column->addWidget(m_view, 1);
    printButton->setEnabled(target != nullptr);

    connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* device) {
        QPainter painter(device);
        const auto& pages = m_document->pages();
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0) device->newPage();
            paintPage(painter, pages[i], device->logicalDpiX(), device->logicalDpiY());
        }
    });
    connect(printButton, &QPushButton::clicked, this, &ReportPreview::askAndPrint);
    connect(zoomIn, &QPushButton::clicked, m_view, [this] { m_view->zoomIn(); });
    connect(zoomOut, &QPushButton::clicked, m_view, [this] { m_view->zoomOut(); });
    connect(tile, &QPushButton::clicked, m_view,
            [this] { m_view->setViewMode(QPrintPreviewWidget::AllPagesView); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    if (zoomPercent) {
        m_view->setViewMode(QPrintPreviewWidget::SinglePageView);
        m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_view->setZoomFactor(*zoomPercent / 100.0);
    } else {
        m_view->setViewMode(QPrintPreviewWidget::AllPagesView);
    }
    resize(800, 600);
}

void ReportPreview::askAndPrint() {
    QPrinter* target = m_printer ? m_printer() : nullptr;
    if (!target || m_dialog) return;
    m_dialog = new QPrintDialog(target, this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setMinMax(1, pageCount());
    m_dialog->setOption(QAbstractPrintDialog::PrintPageRange);
    connect(m_dialog, &QDialog::accepted, this, [this, target] {
        if (target->printRange() == QPrinter::PageRange)
            print(target->fromPage(), target->toPage());
        else
            print();
    });
    connect(m_dialog, &QObject::destroyed, this, [this] { m_dialog = nullptr; });
    m_dialog->open();
}

bool ReportPreview::print(int from, int to) {
    QPrinter* target = m_printer ? m_printer() : nullptr;
    if (!target) return false;
    m_printed = printDocument(*target, *m_document, from, to);
    if (m_printed) {
        if (m_onPrinted) m_onPrinted();
        close();
    }
    return m_printed;
}

ui::Procedure previewProcedure(std::shared_ptr<const ReportDocument> document,
                               PrinterSource printer, std::optional<int> zoomPercent) {
    return [document, printer, zoomPercent](ui::Call& call) {
        auto* preview = new ReportPreview(document, printer, zoomPercent);
        call.answer(ui::RespCancelled);
        // The call lives until its window has closed, and printing happens before that.
        ui::Call* c = &call;
        preview->setOnPrinted([c] { c->answer(ui::RespCompleted); });
        call.open(preview);
    };
}

}  // namespace vx::print
