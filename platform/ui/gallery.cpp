#include "gallery.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace vx::ui {

QString writeGalleryImage(QWidget* widget, const QString& folder, const QString& name) {
    if (!widget || name.isEmpty() || !QDir().mkpath(folder)) return {};
    // A window never shown has not laid out its sheets yet: show it off screen for the
    // picture, as its first show on screen would lay it out.
    const bool showForPicture = widget->isWindow() && !widget->isVisible();
    if (showForPicture) {
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
    }
    const QPixmap picture = widget->grab();
    if (showForPicture) {
        widget->hide();
        widget->setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    if (picture.isNull()) return {};
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    return picture.save(path, "PNG") ? path : QString();
}

}  // namespace vx::ui
