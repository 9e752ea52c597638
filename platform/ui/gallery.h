#pragma once
// Pictures of windows for the window gallery: what a user sees, as a PNG file.

#include <QString>

class QWidget;

namespace vx::ui {

// Renders `widget` as it appears now (QWidget::grab) into `folder`/`name`.png, creating
// the folder. A top-level widget that is not shown is shown off screen for the picture. Returns the
// file written, or an empty string when the image could not be written.
QString writeGalleryImage(QWidget* widget, const QString& folder, const QString& name);

}  // namespace vx::ui
