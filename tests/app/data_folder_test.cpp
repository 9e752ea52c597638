// The question the program asks when the launcher did not find the configured data
// folder: Make It makes the folder and works there, Quit (and Escape) makes nothing.

#include "app/data_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "support/qt_test_registry.h"

namespace {

// Presses the button labelled `label` in the question once it shows, or Escape when
// `label` is empty.
void answerWith(const char* label) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, label] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top);
                box && box->isVisible() && box->objectName() == "MissingDataFolder") {
                QVERIFY(box->text().contains("is not there"));
                if (*label)
                    box->findChild<QAbstractButton*>(label)->click();
                else
                    QTest::keyClick(box, Qt::Key_Escape);
                poll->deleteLater();
                return;
            }
    });
    poll->start(10);
}

class DataFolderTest : public QObject {
    Q_OBJECT
private slots:
    void aMissingFolderIsMadeOnlyWhenTheUserSaysSo() {
        QTemporaryDir dir;
        const QString missing = dir.filePath("share/Office");
        for (const char* label : {"?QUIT", ""}) {
            answerWith(label);
            QCOMPARE(vx::app::askForMissingDataFolder(missing), QString());
            QVERIFY(!QDir(missing).exists());
        }
        answerWith("?MAKE");
        QCOMPARE(vx::app::askForMissingDataFolder(missing), QDir(missing).absolutePath());
        QVERIFY(QDir(missing).exists());
    }
};

}  // namespace

VX_QT_TEST(DataFolderTest);
#include "data_folder_test.moc"
