#pragma once
// The GUI's message sink: each message becomes a modal message box with the message's
// title and text and the buttons of its kind.
//
//   Question      Yes, No           default Yes, Escape = No
//   Notice        OK                                     (warning icon)
//   Information   OK                                     (information icon)
//   Fatal         OK                                     (critical icon)
//   SaveQuestion  Yes, No, Cancel   default Cancel, Escape = Cancel

#include <QMessageBox>
#include <QPointer>
#include <memory>

#include "platform/runtime/message_sink.h"

namespace vx::ui {

class MessageBoxSink : public runtime::MessageSink {
public:
    // Boxes are modal over `parent` (the frame), or application-modal without one.
    explicit MessageBoxSink(QWidget* parent = nullptr);

    // Shows the box and waits for the answer (a local event loop, like any modal box).
    // The box belongs to the window that asked (the one holding the focus, or the active
    // one; `parent` when there is none) and is centred on it: on its child window inside
    // a frame, on its own frame when several are open.
    runtime::Answer show(const runtime::Message& message) override;

    // The window a message shown now is asked from, as the user sees it (a frame's child
    // window, or a top-level window), or nullptr.
    static QWidget* askingWindow();
    // Moves `box` so that it is centred on `over`, kept on `over`'s screen; a box not yet
    // shown at the size it takes before showing (a box shown by show() is centred again
    // once it has taken its own size).
    static void centreOn(QWidget* box, const QWidget* over);

    // The box for a message, built but not shown; show() centres it as it shows.
    static std::unique_ptr<QMessageBox> makeBox(const runtime::Message& message,
                                                QWidget* parent = nullptr);
    // The answer a pressed button stands for (Ok for anything that is not Yes/No/Cancel).
    static runtime::Answer answerFor(int standardButton);

private:
    QPointer<QWidget> m_parent;
};

}  // namespace vx::ui
