#pragma once
// Turns a WindowDefinition into a Window: one widget per control, named by its label,
// laid out in dialog units of the window's font and placed by a Resizer.
//
// Kinds map to widgets as follows: Prompt, Display -> QLabel; Entry -> QLineEdit;
// Text -> QPlainTextEdit (a TextViewer with the Viewer flag); Button -> QPushButton; List ->
// QTableView (rows selected whole, one at a time); Sheet -> QTabWidget; Tab -> a page QWidget added
// to its sheet; Check -> QCheckBox; DropList -> QComboBox; Box -> QGroupBox; Image -> QLabel with
// the picture. Each control also carries its binding and picture as the dynamic properties
// "vxBinding" and "vxPicture", for the layers that fill and read it. A sheet with the
// OnePage flag holds one page for all its tabs, each tab's page inside it, shown (when it
// holds controls) while its tab is current.

#include <QString>

#include "window.h"
#include "window_definition.h"

namespace vx::ui {

class WindowBuilder {
public:
    // `resourceDir` is where icon and image files named by definitions are found.
    explicit WindowBuilder(QString resourceDir = {});

    // Builds the window. Controls whose parent label names no earlier tab or sheet are
    // put on the window itself (and a warning is logged). Hidden and disabled controls
    // and tabs come from the flags. The caller owns the result.
    Window* build(const WindowDefinition& definition, QWidget* parent = nullptr) const;

    // The file a definition's icon or image name refers to (empty when it does not exist).
    QString resourcePath(const QString& name) const;

private:
    QString m_resourceDir;
};

}  // namespace vx::ui
