/*
 * Runs a modal dialog and hands the typed text back through `password`. Nothing here contacts the
 * server: the caller finds out whether the password is right and reports a refusal through
 * `attempt`.
 */
#include "app/server_password.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::app {

bool askServerPassword(const std::string& server, int attempt, std::string& password,
                       QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName("ServerPassword");
    dialog.setWindowTitle(QObject::tr("Server Password"));
    auto* layout = new QVBoxLayout(&dialog);
    QString text = QObject::tr("The office's data is on %1, which asks for a password.")
                       .arg(QString::fromStdString(server));
    // Attempt 1 shows the server sentence alone; attempt 2 puts the refusal on a line above it.
    if (attempt > 1) text = QObject::tr("The server refused that password.") + "\n" + text;
    auto* label = new QLabel(text, &dialog);
    label->setObjectName("?PromptText");
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* entry = new QLineEdit(&dialog);
    entry->setObjectName("?Password");
    entry->setEchoMode(QLineEdit::Password);
    // Not offered to an input method's memory or a clipboard's history.
    entry->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    entry->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(entry);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("?OK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("?Cancel");
    // The button box only emits signals; these connections turn its buttons into the result of
    // exec().
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    entry->setFocus();
    const bool given = dialog.exec() == QDialog::Accepted;
    // A cancel leaves the caller's string as it was; OK on an empty entry still returns true, with
    // an empty password.
    if (given) password = entry->text().toStdString();
    // The entry's text is overwritten in place before the dialog goes.
    QString typed = entry->text();
    // Cleared before the fill: QString copies share one buffer, and fill() on a shared one would
    // write to a new buffer instead.
    entry->clear();
    typed.fill(QChar(0));
    return given;
}

}  // namespace vx::app
