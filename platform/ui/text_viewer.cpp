/*
 * Shows plain text as one QTextLayout per line of the text and puts the layout work off until it
 * is needed. A change of text, font or size only schedules a repaint and one LayoutRequest;
 * whichever arrives first runs layOut(), which rebuilds the lines if the width differs from the
 * remembered one and sets the scroll range. Painting then draws the stored layouts shifted by the
 * scroll bar's value.
 */
#include "platform/ui/text_viewer.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextOption>
#include <cmath>

namespace vx::ui {

namespace {
constexpr int kMargin = 4;  // around the text, as an editor's document has it
}

TextViewer::TextViewer(const QString& text, QWidget* parent)
    : QAbstractScrollArea(parent), m_text(text) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::ArrowCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TextViewer::~TextViewer() = default;

void TextViewer::setPlainText(const QString& text) {
    // Setting the same text again keeps the layout and the scroll position.
    if (text == m_text) return;
    m_text = text;
    invalidate();
    verticalScrollBar()->setValue(0);
}

void TextViewer::invalidate() {
    // No real width matches -1, since layOut() uses at least 1, so the next layout is rebuilt even
    // at the same width.
    m_laidOutWidth = -1;
    postLayout();
}

void TextViewer::postLayout() {
    viewport()->update();
    // The scroll range follows when the event loop gets here, before it paints; a burst
    // of changes posts once.
    if (!m_layoutPosted) {
        m_layoutPosted = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
}

bool TextViewer::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // Cleared before the layout runs: setting the range can show or hide the scroll bar, which
        // resizes the viewport and must be able to post again.
        m_layoutPosted = false;
        layOut();
        return true;
    }
    if (event->type() == QEvent::FontChange) invalidate();
    return QAbstractScrollArea::event(event);
}

void TextViewer::layOut() {
    const int width = std::max(1, viewport()->width() - 2 * kMargin);
    const QFontMetricsF metrics(font());
    if (m_laidOutWidth != width) layOutAt(width, metrics);
    // The range also follows a change of height alone.
    QScrollBar* bar = verticalScrollBar();
    // Text 500 high in a viewport of 192 scrolls from 0 to 308; text that fits gets the range 0 to
    // 0.
    bar->setRange(0, std::max(0, m_height - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(int(std::ceil(metrics.lineSpacing())));
}

void TextViewer::layOutAt(int width, const QFontMetricsF& metrics) {
    m_laidOutWidth = width;
    m_paragraphs.clear();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal y = kMargin;
    // The split keeps empty parts, so blank lines stay as paragraphs of their own.
    for (const QString& line : m_text.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(line, font());
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (QTextLine l = layout->createLine(); l.isValid(); l = layout->createLine()) {
            l.setLineWidth(width);
            // y runs on through all paragraphs, so the positions are relative to the whole text
            // and painting needs a single offset.
            l.setPosition(QPointF(kMargin, y));
            y += std::max(l.height(), metrics.height());
        }
        layout->endLayout();
        m_paragraphs.push_back(std::move(layout));
    }
    // y started at the top margin, so only the bottom one is missing: three lines of 16 give 4 +
    // 48 + 4 = 56.
    m_height = int(std::ceil(y)) + kMargin;
}

void TextViewer::paintEvent(QPaintEvent*) {
    // A paint can come before the posted request, so the layout is brought up to date here too.
    layOut();
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Text));
    const QPointF offset(0, -verticalScrollBar()->value());
    // The visible part in text coordinates: scrolled to 100, a viewport 192 high shows 100 to 292.
    // Paragraphs wholly outside it are skipped.
    const QRectF visible = QRectF(viewport()->rect()).translated(-offset);
    for (const auto& layout : m_paragraphs) {
        const QRectF r = layout->boundingRect();
        if (r.bottom() < visible.top() || r.top() > visible.bottom()) continue;
        layout->draw(&p, offset);
    }
}

void TextViewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    postLayout();  // laid out again only when the width changed
}

// The scroll value is read while painting, so a repaint is all that scrolling needs.
void TextViewer::scrollContentsBy(int, int) { viewport()->update(); }

void TextViewer::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) ||
        (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier)) {
        QApplication::clipboard()->setText(m_text);
        return;
    }
    // Home and End are handled here because the base class handles only the arrow and page keys.
    QScrollBar* bar = verticalScrollBar();
    switch (event->key()) {
        case Qt::Key_Home:
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            return;
        case Qt::Key_End:
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);  // arrows and pages
    }
}

QSize TextViewer::sizeHint() const { return {256, 192}; }

}  // namespace vx::ui
