/*
 * Adds the frame's About button and builds the box it opens. The tooltip and the box's text both
 * take the version from programVersion, so they cannot differ, and the data folder is copied into
 * the click handler because the caller's string may be gone by then.
 */
#include "about.h"

#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolButton>

#ifndef VX_VERSION
#error "VX_VERSION is set by app/CMakeLists.txt from the project's version"
#endif

namespace vx::app {

QString programVersion() { return QStringLiteral(VX_VERSION); }

QString aboutText(const QString& dataFolder) {
    return QStringLiteral(
               "Vendrix\nVersion %1\n\nContacts and sales leads for a small sales office.\n\n"
               "Data folder: %2")
        .arg(programVersion(), QDir::toNativeSeparators(dataFolder));
}

void addAboutItem(QMainWindow* frame, const QString& dataFolder) {
    auto* button = new QToolButton(frame->menuBar());
    button->setObjectName(QStringLiteral("?ABOUT"));
    button->setText(QStringLiteral("About"));
    button->setToolTip(QStringLiteral("Vendrix %1").arg(programVersion()));
    button->setAutoRaise(true);
    QObject::connect(button, &QToolButton::clicked, frame,
                     [frame, dataFolder] { openAboutBox(frame, dataFolder); });
    frame->menuBar()->setCornerWidget(button, Qt::TopRightCorner);
}

QMessageBox* openAboutBox(QMainWindow* frame, const QString& dataFolder) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("About Vendrix"),
                                aboutText(dataFolder), QMessageBox::Ok, frame);
    box->setObjectName(QStringLiteral("About"));
    // open() returns at once, so the box has to live on the heap and delete itself on closing; a
    // caller must not use the returned pointer after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIconPixmap(frame->windowIcon().pixmap(48, 48));
    box->open();
    return box;
}

}  // namespace vx::app
