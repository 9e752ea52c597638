#include "app/splash.h"

#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "app/main_frame.h"
#include "app/splash_window.h"
#include "patterns/office_options.h"
#include "platform/runtime/error_manager.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window.h"

namespace vx::app {

namespace {

// Turns the splash's close into the opening sequence: the first close request starts
// the reminder and the Customers browse instead of closing; the window really closes
// once that browse has ended.
class SplashSequence : public QObject {
public:
    SplashSequence(ui::Window* window, ui::Call& call, ZelkEnv env)
        : QObject(window), m_window(window), m_call(call), m_env(std::move(env)) {}

    void postClose() { ui::closeSoon(m_window); }

    void watchFocus() {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(m_window->parentWidget())) {
            connect(sub, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates before, Qt::WindowStates now) {
                        if ((before & Qt::WindowActive) && !(now & Qt::WindowActive)) lostFocus();
                    });
        }
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) {
                    if (s != Qt::ApplicationActive && m_wasActive) lostFocus();
                    if (s == Qt::ApplicationActive) m_wasActive = true;
                });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                // Its alert keys: the left button, its double-click and the right button.
                // Another button is no click on the splash; it stays for its time.
                const Qt::MouseButton b = static_cast<QMouseEvent*>(e)->button();
                if (b == Qt::LeftButton ||
                    (b == Qt::RightButton && e->type() == QEvent::MouseButtonPress))
                    postClose();
                return true;
            }
            case QEvent::WindowActivate:
                m_wasActive = true;
                break;
            case QEvent::WindowDeactivate:
                lostFocus();
                break;
            case QEvent::Close:
                // The frame closing everything ends the splash without the sequence.
                if (m_finished || m_call.manager().closingAll()) return false;
                e->ignore();
                if (!m_started) start();
                return true;
            default:
                break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    void lostFocus() {
        if (m_wasActive && !m_started) postClose();
    }

    void start() {
        m_started = true;
        // Not waited for; a program that cannot be started is not reported.
        if (const std::string command = m_env.reminderCommand ? m_env.reminderCommand() : "";
            !command.empty())
            m_env.programs.run(command);
        QPointer<ui::Window> w = m_window;
        if (!m_env.brwCust) {
            m_finished = true;
            postClose();
            return;
        }
        m_call.call(m_env.brwCust, [this, w](ui::Response) {
            if (!w) return;
            m_finished = true;
            w->close();
        });
    }

    ui::Window* m_window;
    ui::Call& m_call;
    ZelkEnv m_env;
    bool m_started = false, m_finished = false, m_wasActive = false;
};

}  // namespace

ui::Procedure zelk(ZelkEnv env) {
    return [env](ui::Call& call) {
        ui::takeRequest(call.thread());
        if (env.errors) env.errors->setProcedure("Zelk");
        ui::Window* w = env.builder.build(zelkWindow());
        w->setObjectName("Zelk");
        // Without the picture file the image shows the program's own drawn icon, as the
        // window icons do, never an empty box.
        if (auto* image = w->control<QLabel>("?IMAGE1"); image && image->pixmap().isNull())
            image->setPixmap(productIcon(QDir::currentPath()).pixmap(64, 64));
        auto* seq = new SplashSequence(w, call, env);
        w->installEventFilter(seq);
        for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(seq);
        call.open(w);
        seq->watchFocus();
        auto* timer = new QTimer(w);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, seq, [seq] { seq->postClose(); });
        timer->start(env.milliseconds);
    };
}

}  // namespace vx::app
