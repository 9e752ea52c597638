/*
 * Compares a stored record with the copy a form read and shows the differences on the form's
 * window. A call from the file's watch, or a new baseline from setRead(), leads to check(), which
 * reads the record again and words the notice. tell() puts that text in the title and the line,
 * and place() keeps the line across the top as the window resizes.
 */
#include "patterns/form_watch.h"

#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace vx::patterns {

// Compares position by position up to the shorter record: values {1, 5, 7} against {1, 6, 7} give
// {1}.
std::vector<int> changedFields(const storage::Record& was, const storage::Record& now) {
    std::vector<int> out;
    const size_t n = std::min(was.values.size(), now.values.size());
    for (size_t i = 0; i < n; ++i)
        if (!(was.values[i] == now.values[i])) out.push_back(int(i));
    return out;
}

FormWatch::FormWatch(QObject* parent, QWidget* window, data::DataFiles::Set& file,
                     const storage::Record& read, std::function<QString(int field)> nameOf)
    : QObject(parent), m_window(window), m_file(file), m_read(read), m_nameOf(std::move(nameOf)) {
    m_watch = m_file.watch.watch([this] { check(); });
    if (m_window) m_window->installEventFilter(this);
}

void FormWatch::setRead(const storage::Record& read) {
    m_read = read;
    check();
}

QString FormWatch::notice() const { return m_notice; }

void FormWatch::check() {
    // tell() uses m_window unchecked and relies on this test; the QPointer turns null once the
    // window is destroyed.
    if (!m_window || m_read.position == 0 || !m_file.fm.isOpenOnDisk()) return;
    storage::DataFile* file = m_file.fm.file();
    if (!file) return;
    storage::Record now;
    const storage::Error e = file->reget(m_read.position, now);
    if (e.code == storage::RecordNotAvailable) {
        tell(QStringLiteral("Another station has deleted this record."));
        return;
    }
    if (!e.ok()) return;  // not readable now: the next change tries again
    QStringList names;
    for (int field : changedFields(m_read, now)) {
        const QString name = m_nameOf ? m_nameOf(field) : QString();
        // Fields sharing one name are listed once, and fields without a name are skipped.
        if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    // A new version with no named difference still gives a notice.
    if (names.isEmpty() && now.version != m_read.version)
        names << QStringLiteral("fields this form does not show");
    tell(names.isEmpty() ? QString()
                         : QStringLiteral("Another station has changed this record: %1.")
                               .arg(names.join(QStringLiteral(", "))));
}

void FormWatch::tell(const QString& text) {
    // An unchanged text stops here, so a line the user clicked away stays hidden until the notice
    // changes.
    if (text == m_notice) return;
    // Saved only when going from no notice to one; later the title already carries the suffix,
    // which would be added twice.
    if (m_notice.isEmpty()) m_title = m_window->windowTitle();
    m_notice = text;
    m_window->setWindowTitle(text.isEmpty() ? m_title
                                            : m_title + QStringLiteral(" - changed elsewhere"));
    if (!m_line) {
        m_line = new QLabel(m_window);
        m_line->setObjectName(QStringLiteral("?CHANGEDELSEWHERE"));
        m_line->setAutoFillBackground(true);
        m_line->setStyleSheet(
            QStringLiteral("background: #ffffc0; color: black; border-bottom: 1px solid #a0a060;"
                           " padding: 1px 4px;"));
        m_line->setToolTip(QStringLiteral("Click to put this away"));
        m_line->installEventFilter(this);
    }
    m_line->setText(text);
    m_line->setVisible(!text.isEmpty());
    place();
}

void FormWatch::place() {
    if (!m_line || !m_window) return;
    // The line is in no layout, so its width must be set again at each resize.
    m_line->setGeometry(0, 0, m_window->width(), m_line->sizeHint().height());
    m_line->raise();
}

bool FormWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize) place();
    if (m_line && watched == m_line && event->type() == QEvent::MouseButtonPress) m_line->hide();
    // Both events are only observed and go on to their widgets.
    return false;
}

}  // namespace vx::patterns
