/*
 * Asks what to do about a data folder that was not found, and repeats the question until there is
 * a folder to return or the user quits. A folder that cannot be made and a cancelled folder choice
 * both lead back to the question.
 */
#include "app/data_folder.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vx::app {

QString askForMissingDataFolder(const QString& missing) {
    const QString shown = QDir::toNativeSeparators(missing);
    for (;;) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Data Folder Not Found"),
                        QStringLiteral("The data folder %1 is not there. If it is on a share, "
                                       "the share may not be mounted: quit and start again "
                                       "once it is. Or make an empty folder there, or choose "
                                       "another one.")
                            .arg(shown));
        box.setObjectName(QStringLiteral("MissingDataFolder"));
        QPushButton* make = box.addButton(QStringLiteral("&Make It"), QMessageBox::AcceptRole);
        make->setObjectName(QStringLiteral("?MAKE"));
        QPushButton* choose =
            box.addButton(QStringLiteral("&Choose Another ..."), QMessageBox::ActionRole);
        choose->setObjectName(QStringLiteral("?CHOOSE"));
        QPushButton* quit = box.addButton(QStringLiteral("&Quit"), QMessageBox::RejectRole);
        quit->setObjectName(QStringLiteral("?QUIT"));
        // Quit answers both Enter and Esc, so a hasty key press makes nothing on disk.
        box.setDefaultButton(quit);
        box.setEscapeButton(quit);
        box.exec();
        if (box.clickedButton() == make) {
            // mkpath makes missing parent folders too, and also succeeds when the folder exists by
            // now, for example because the share was mounted while the box was open.
            if (QDir().mkpath(missing)) return QDir(missing).absolutePath();
            QMessageBox::warning(nullptr, QStringLiteral("Data Folder Not Made"),
                                 QStringLiteral("The folder %1 could not be made.").arg(shown));
            continue;
        }
        if (box.clickedButton() == choose) {
            const QString other = QFileDialog::getExistingDirectory(
                nullptr, QStringLiteral("Choose the data folder"), QDir::homePath());
            if (!other.isEmpty()) return other;
            continue;
        }
        return {};
    }
}

}  // namespace vx::app
