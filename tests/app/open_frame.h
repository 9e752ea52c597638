#pragma once
// The real frame open and active with the Customers browse on the splash thread, and keys
// sent as the keyboard sends them: what the window tests that drive the frame by keys and
// mouse stand on.

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include "app/real_frame.h"
#include "patterns/office_options.h"

namespace vx::test {

inline QTableView* listOf(ui::Window* w) { return w->control<QTableView>("?BROWSE:1"); }

// A key as the keyboard sends it: to the active window, through its shortcuts, to the
// control that has the focus.
inline void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QVERIFY2(QApplication::focusWidget(), "no control has the focus");
    QWindow* to = QApplication::focusWidget()->window()->windowHandle();
    QTest::keyClick(to, Qt::Key(key), mods);
}

// Every office switch on: every menu and button the program has is there.
inline patterns::OfficeOptions everyOptionOn() {
    patterns::OfficeOptions o;
    o.switches.fill(true);
    return o;
}

// The frame open and active, the Customers browse on the splash thread with the focus in
// its list; a test that fails on the way leaves `customers` empty.
struct OpenFrame : RealFrame {
    int thread = 0;
    ui::Window* customers = nullptr;

    explicit OpenFrame(int contacts = 3, bool allOptions = false)
        : RealFrame([allOptions](RealFrame& f) {
              if (allOptions) f.ctx.options.set(everyOptionOn());
          }) {
        addContacts(contacts);
        customers = customersOnTheSplashThread();
        thread = frame->splashThread();
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame.get())) customers = nullptr;
        if (customers) listOf(customers)->setFocus();
    }
    // Enter on the list: the Change button, the window's default, opens the form.
    ui::Window* changeHighlighted() {
        press(Qt::Key_Return);
        ui::Window* form = topOf(thread);
        return form && form != customers ? form : nullptr;
    }
};

}  // namespace vx::test
