#pragma once
// Answering the program's file dialog from the keyboard, as a user does: the name it
// proposes is replaced by what is typed, Enter saves, Escape gives up.

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include "platform/ui/file_choice.h"

namespace vx::test {

// The open file dialog's name field (the proposed name, as shown), or nullptr once none
// opens within `ms`.
inline QLineEdit* fileDialogName(int ms = 5000) {
    QFileDialog* d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = ui::findOpenFileDialog()) != nullptr; }, ms))
        return nullptr;
    return d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Types `path` over the proposed name and presses Enter; `proposed` gets what was there.
// False when no dialog opened or it stayed open.
inline bool typeIntoFileDialog(const QString& path, QString* proposed = nullptr) {
    QLineEdit* name = fileDialogName();
    if (!name) return false;
    if (proposed) *proposed = name->text();
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, path);
    QTest::keyClick(name, Qt::Key_Return);
    return QTest::qWaitFor([] { return ui::findOpenFileDialog() == nullptr; }, 5000);
}

// Presses Escape in the open file dialog. False when none opened or it stayed open.
inline bool escapeFileDialog() {
    QLineEdit* name = fileDialogName();
    if (!name) return false;
    QTest::keyClick(name, Qt::Key_Escape);
    return QTest::qWaitFor([] { return ui::findOpenFileDialog() == nullptr; }, 5000);
}

}  // namespace vx::test
