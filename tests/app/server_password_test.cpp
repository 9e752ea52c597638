// The server's password dialog: a hidden entry, OK gives what was typed, Escape gives
// nothing, and a second question says the first answer was refused.

#include "app/server_password.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "support/qt_test_registry.h"

namespace {

// Once the dialog shows: checks its entry hides what is typed, notes its text, then types
// `typed` and presses Enter, or presses Escape when `typed` is null.
void answerWith(const char* typed, QString* shown) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, typed, shown] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "ServerPassword" || !dialog->isVisible()) return;
        poll->deleteLater();
        auto* entry = dialog->findChild<QLineEdit*>("?Password");
        QVERIFY(entry);
        QCOMPARE(entry->echoMode(), QLineEdit::Password);
        *shown = dialog->findChild<QLabel*>("?PromptText")->text();
        if (typed) {
            QTest::keyClicks(entry, typed);
            QTest::keyClick(entry, Qt::Key_Return);
        } else {
            QTest::keyClick(entry, Qt::Key_Escape);
        }
    });
    poll->start(10);
}

class ServerPasswordTest : public QObject {
    Q_OBJECT
private slots:
    void theTypedPasswordOrNoneOnEscape() {
        QString shown;
        std::string password;
        answerWith("s3cret pass", &shown);
        QVERIFY(vx::app::askServerPassword("server /tmp/x port 5432", 1, password));
        QCOMPARE(password, std::string("s3cret pass"));
        QVERIFY(shown.contains("server /tmp/x port 5432"));
        QVERIFY(!shown.contains("refused"));

        password.clear();
        answerWith(nullptr, &shown);
        QVERIFY(!vx::app::askServerPassword("server /tmp/x port 5432", 2, password));
        QVERIFY(password.empty());
        QVERIFY(shown.contains("refused"));
    }
};

}  // namespace

VX_QT_TEST(ServerPasswordTest);
#include "server_password_test.moc"
