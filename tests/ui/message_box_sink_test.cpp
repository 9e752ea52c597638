// The GUI message sink: the buttons, default and escape of each kind, and the answer of
// the button pressed.

#include "platform/ui/message_box_sink.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/qt_test_registry.h"

using namespace vx::ui;
using vx::runtime::Answer;
using vx::runtime::Message;
using vx::runtime::MessageKind;

// Checks the sink in two ways, each driven by rows that start from a message kind. One test
// inspects the box from makeBox without showing it; the other lets show run its modal loop while a
// timer presses a button from inside that loop, then compares the answer returned. The metatype
// declarations let these enums and flags travel through the QTest columns and QFETCH.
Q_DECLARE_METATYPE(MessageKind)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)
Q_DECLARE_METATYPE(QMessageBox::StandardButtons)

class MessageBoxSinkTest : public QObject {
    Q_OBJECT
private slots:
    void buttonsByKind_data() {
        QTest::addColumn<MessageKind>("kind");
        QTest::addColumn<QMessageBox::StandardButtons>("buttons");
        QTest::addColumn<QMessageBox::StandardButton>("defaultButton");
        QTest::addColumn<QMessageBox::StandardButton>("escapeButton");
        QTest::addColumn<QMessageBox::Icon>("icon");
        using B = QMessageBox;
        QTest::newRow("question") << MessageKind::Question << (B::Yes | B::No) << B::Yes << B::No
                                  << B::Question;
        // The lone Ok is wrapped because a cell must have exactly its column's type; Yes | No
        // already yields the flags type.
        QTest::newRow("notice") << MessageKind::Notice << B::StandardButtons(B::Ok) << B::Ok
                                << B::Ok << B::Warning;
        QTest::newRow("information") << MessageKind::Information << B::StandardButtons(B::Ok)
                                     << B::Ok << B::Ok << B::Information;
        QTest::newRow("fatal") << MessageKind::Fatal << B::StandardButtons(B::Ok) << B::Ok << B::Ok
                               << B::Critical;
        // Here Enter and Escape both lead to Cancel, whereas a plain question has Yes as its
        // default and No for Escape.
        QTest::newRow("save question") << MessageKind::SaveQuestion << (B::Yes | B::No | B::Cancel)
                                       << B::Cancel << B::Cancel << B::Question;
    }
    void buttonsByKind() {
        QFETCH(MessageKind, kind);
        QFETCH(QMessageBox::StandardButtons, buttons);
        QFETCH(QMessageBox::StandardButton, defaultButton);
        QFETCH(QMessageBox::StandardButton, escapeButton);
        QFETCH(QMessageBox::Icon, icon);
        const Message m{"Save Record", "Do you want to save the changes to this record?", kind};
        auto box = MessageBoxSink::makeBox(m);
        QCOMPARE(box->windowTitle(), QString("Save Record"));
        QCOMPARE(box->text(), QString("Do you want to save the changes to this record?"));
        QCOMPARE(box->standardButtons(), buttons);
        // Compares button objects, not enum values: button() finds the box's own instance for the
        // expected value, or null if the box has none.
        QCOMPARE(box->defaultButton(), box->button(defaultButton));
        QCOMPARE(box->escapeButton(), static_cast<QAbstractButton*>(box->button(escapeButton)));
        QCOMPARE(box->icon(), icon);
    }

    void textIsNotMarkup() {
        auto box =
            MessageBoxSink::makeBox({"T", "<b>C:\\DATA\\CONTACTS.TPS</b>", MessageKind::Notice});
        // With Qt's default AutoText, the tags would be taken as rich text and vanish from the
        // message.
        QCOMPARE(box->textFormat(), Qt::PlainText);
    }

    void showAnswersThePressedButton_data() {
        QTest::addColumn<MessageKind>("kind");
        QTest::addColumn<int>("press");  // a StandardButton, or 0 for the Escape key
        QTest::addColumn<Answer>("answer");
        QTest::newRow("question yes")
            << MessageKind::Question << int(QMessageBox::Yes) << Answer::Yes;
        QTest::newRow("question no") << MessageKind::Question << int(QMessageBox::No) << Answer::No;
        // Zero equals QMessageBox::NoButton, so it can't collide with a real button in this
        // column.
        QTest::newRow("question escape") << MessageKind::Question << 0 << Answer::No;
        QTest::newRow("notice ok") << MessageKind::Notice << int(QMessageBox::Ok) << Answer::Ok;
        QTest::newRow("fatal ok") << MessageKind::Fatal << int(QMessageBox::Ok) << Answer::Ok;
        QTest::newRow("save no") << MessageKind::SaveQuestion << int(QMessageBox::No) << Answer::No;
        QTest::newRow("save yes") << MessageKind::SaveQuestion << int(QMessageBox::Yes)
                                  << Answer::Yes;
        QTest::newRow("save escape") << MessageKind::SaveQuestion << 0 << Answer::Cancel;
    }
    void showAnswersThePressedButton() {
        QFETCH(MessageKind, kind);
        QFETCH(int, press);
        QFETCH(Answer, answer);
        MessageBoxSink sink;
        bool pressed = false;
        QTimer timer;
        // The timer repeats, because an early tick may come before the box is up; such ticks
        // return and the next one tries again.
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || pressed) return;
            // Set before the press, so a tick delivered while the box is closing does nothing.
            pressed = true;
            if (press == 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(QMessageBox::StandardButton(press))->click();
        });
        // Must start before show, which blocks until the box is answered.
        timer.start();
        QCOMPARE(sink.show({"Title", "Text", kind}), answer);
        // Without this, a show that returned the expected answer without any box being pressed
        // would pass.
        QVERIFY(pressed);
    }
};

VX_QT_TEST(MessageBoxSinkTest);
#include "message_box_sink_test.moc"
