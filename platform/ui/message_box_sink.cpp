/*
 * Builds a modal message box for a message, places it over the window that asked and turns the
 * pressed button into an answer. The work meets in show(): askingWindow() finds the place,
 * makeBox() builds the box, exec() blocks, and answerFor() maps the result. Centring happens
 * twice, before exec() from an estimated size and again in the box's show event from its final
 * one.
 */
#include "message_box_sink.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <algorithm>

namespace vx::ui {

using runtime::Answer;
using runtime::Message;
using runtime::MessageKind;

namespace {

// A box centred on its window as it shows: the box sizes itself (wrapping a long text)
// only then, so a size measured before would put a long box off to one side.
class CentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    // Set before exec(), since the show event reads it. It turns null if that window is deleted,
    // and centreOn() then leaves the box where it is.
    QPointer<const QWidget> over;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        MessageBoxSink::centreOn(this, over);
    }
};

// Works in global coordinates, because `over` may be a child window. With `over` at (100,100)
// sized 800x600 and a 300x100 box, the centre is (499,399) and the box goes to (350,350).
void placeOn(QWidget* box, const QWidget* over) {
    const QRect on(over->mapToGlobal(QPoint(0, 0)), over->size());
    QRect r(QPoint(), box->size());
    r.moveCenter(on.center());
    if (const QScreen* screen = over->screen()) {
        const QRect avail = screen->availableGeometry();
        // The inner max keeps the bounds in order, as std::clamp requires, when the box is wider
        // than the screen; its left edge then stays visible. On a screen spanning 0 to 1919, a box
        // 400 wide starts at 1519 at most.
        r.moveLeft(
            std::clamp(r.left(), avail.left(), std::max(avail.left(), avail.right() - r.width())));
        r.moveTop(
            std::clamp(r.top(), avail.top(), std::max(avail.top(), avail.bottom() - r.height())));
    }
    box->move(r.topLeft());
}

}  // namespace

MessageBoxSink::MessageBoxSink(QWidget* parent) : m_parent(parent) {}

std::unique_ptr<QMessageBox> MessageBoxSink::makeBox(const Message& message, QWidget* parent) {
    auto box = std::make_unique<CentredBox>(parent);
    box->setWindowTitle(QString::fromStdString(message.title));
    box->setText(QString::fromStdString(message.text));
    box->setTextFormat(Qt::PlainText);  // texts carry file names and user data, not markup
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    switch (message.kind) {
        case MessageKind::Question:
            box->setIcon(QMessageBox::Question);
            // The standard buttons come first: the default and escape buttons are looked up among
            // those the box already has.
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
        case MessageKind::Information:
            box->setIcon(QMessageBox::Information);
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

QWidget* MessageBoxSink::askingWindow() {
    // Focus is the best sign of who asked; the active window serves only when no widget has it.
    QWidget* from = QApplication::focusWidget();
    if (!from) from = QApplication::activeWindow();
    for (QWidget* w = from; w; w = w->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(w)) return w;
    if (!from) return nullptr;
    // A window that waits for its callee (a browse asking to confirm a delete) has given
    // up the focus, but is still the frame's active child window.
    if (auto* area = from->window()->findChild<QMdiArea*>())
        if (QMdiSubWindow* sub = area->activeSubWindow()) return sub;
    return from->window();
}

void MessageBoxSink::centreOn(QWidget* box, const QWidget* over) {
    if (!box || !over || !over->isVisible()) return;
    // A hidden box has no settled size yet, so it is styled and sized first. A visible one keeps
    // the size it has.
    if (!box->isVisible()) {
        box->ensurePolished();
        box->adjustSize();
    }
    placeOn(box, over);
}

Answer MessageBoxSink::show(const Message& message) {
    QWidget* over = askingWindow();
    // Modality goes to the top-level window while centring uses the child window, so the box
    // blocks the whole frame yet sits over the part that asked.
    QWidget* owner = over && over->window()->isVisible() ? over->window() : m_parent.data();
    auto box = makeBox(message, owner);
    // The cast holds because makeBox() creates nothing but a CentredBox; keep the two in step.
    static_cast<CentredBox*>(box.get())->over = over ? over : owner;
    centreOn(box.get(), over ? over : owner);
    const int pressed = box->exec();
    // A box closed by its close button answers its escape button.
    return answerFor(pressed);
}

}  // namespace vx::ui
