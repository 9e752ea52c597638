/*
 * Builds the About button and its message box, both taking the version from one compiled-in
 * string. A click on the button leads to openAboutBox, which shows the box and returns at once.
 */
#include "about.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolButton>

#ifndef VX_VERSION
#error "VX_VERSION is set by app/CMakeLists.txt from the project's version"
#endif

namespace vx::app {

QString programVersion() { return QStringLiteral(VX_VERSION); }

QString aboutText() {
    return QStringLiteral(
               "Vendrix\nVersion %1\n\nContacts and sales leads for a small sales office.")
        .arg(programVersion());
}

void addAboutItem(QMainWindow* frame) {
    auto* button = new QToolButton(frame->menuBar());
    button->setObjectName(QStringLiteral("?ABOUT"));
    button->setText(QStringLiteral("About"));
    button->setToolTip(QStringLiteral("Vendrix %1").arg(programVersion()));
    button->setAutoRaise(true);
    QObject::connect(button, &QToolButton::clicked, frame, [frame] { openAboutBox(frame); });
    frame->menuBar()->setCornerWidget(button, Qt::TopRightCorner);
}

QMessageBox* openAboutBox(QMainWindow* frame) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("About Vendrix"),
                                aboutText(), QMessageBox::Ok, frame);
    box->setObjectName(QStringLiteral("About"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The frame's own icon, at most 48 by 48, takes the place of the Information one.
    box->setIconPixmap(frame->windowIcon().pixmap(48, 48));
    // open() does not block, so the returned pointer is good only until the box is closed.
    box->open();
    return box;
}

}  // namespace vx::app
