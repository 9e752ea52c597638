#include "message_box_sink.h"

namespace vx::ui {

using runtime::Answer;
using runtime::Message;
using runtime::MessageKind;

MessageBoxSink::MessageBoxSink(QWidget* parent) : m_parent(parent) {}

std::unique_ptr<QMessageBox> MessageBoxSink::makeBox(const Message& message, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QString::fromStdString(message.title));
    box->setText(QString::fromStdString(message.text));
    box->setTextFormat(Qt::PlainText);  // texts carry file names and user data, not markup
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    switch (message.kind) {
        case MessageKind::Question:
            box->setIcon(QMessageBox::Question);
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box->setDefaultButton(QMessageBox::Yes);
            box->setEscapeButton(QMessageBox::No);
            break;
        case MessageKind::Notice:
            box->setIcon(QMessageBox::Warning);
            box->setStandardButtons(QMessageBox::Ok);
            box->setDefaultButton(QMessageBox::Ok);
            box->setEscapeButton(QMessageBox::Ok);
            break;
        case MessageKind::Fatal:
            box->setIcon(QMessageBox::Critical);
            box->setStandardButtons(QMessageBox::Ok);
            box->setDefaultButton(QMessageBox::Ok);
            box->setEscapeButton(QMessageBox::Ok);
            break;
        case MessageKind::SaveQuestion:
            box->setIcon(QMessageBox::Question);
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box->setDefaultButton(QMessageBox::Cancel);
            box->setEscapeButton(QMessageBox::Cancel);
            break;
    }
    return box;
}

Answer MessageBoxSink::answerFor(int standardButton) {
    switch (standardButton) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            return Answer::Ok;
    }
}

Answer MessageBoxSink::show(const Message& message) {
    auto box = makeBox(message, m_parent);
    const int pressed = box->exec();
    // A box closed by its close button answers its escape button.
    return answerFor(pressed);
}

}  // namespace vx::ui
