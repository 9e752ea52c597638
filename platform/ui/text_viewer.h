#pragma once
// A read-only plain text with a vertical scroll bar, wrapped at word boundaries to its
// width: what a window shows of a memo while it steps from record to record. Unlike an
// editor, setting the text lays nothing out and touches no other control: the lines are
// laid out when the text is next painted or its scroll range is next needed (once
// however often the text changed in between), only this control is repainted, and the
// view starts again at the top. Ctrl+C (and Ctrl+Insert) copy the whole text; the arrow
// keys, PageUp/PageDown, Home/End and the wheel scroll it.

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace vx::ui {

class TextViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextViewer(const QString& text = {}, QWidget* parent = nullptr);
    ~TextViewer() override;

    void setPlainText(const QString& text);
    QString toPlainText() const { return m_text; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Lays the text out at the viewport's width when it or the width changed, and sets
    // the scroll range from it.
    void layOut();
    void layOutAt(int width, const QFontMetricsF& metrics);
    void invalidate();  // the text or the font changed
    void postLayout();  // repaints, and sets the range when the event loop gets here

    QString m_text;
    std::vector<std::unique_ptr<QTextLayout>> m_paragraphs;  // one per line of the text
    int m_laidOutWidth = -1;  // -1: not laid out for the current text
    int m_height = 0;         // of the laid-out text, margins included
    bool m_layoutPosted = false;
};

}  // namespace vx::ui
