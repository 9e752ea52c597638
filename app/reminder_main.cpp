// vendrix-reminder: shows the contacts of the working directory's data files that are
// due for a call today or overdue, and ends when its window is closed. It opens the
// files read-only and reads them a page at a time, so it never writes a data file and
// never keeps other stations waiting. The program starts it from the data folder.
//
// VX_CLOSE_AFTER_MS, as for the program: closes the window that many milliseconds
// after it is shown (the package check and the tests start it unattended).

#include <QApplication>
#include <QDir>
#include <QTimer>

#include "platform/runtime/clock.h"
#include "reminder/reminder_window.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    vx::runtime::SystemClock clock;
    const auto due =
        vx::reminder::readDueContacts(QDir::currentPath().toStdString(), clock.today());
    vx::ui::WindowBuilder builder{QCoreApplication::applicationDirPath()};
    vx::ui::Window* w = vx::reminder::buildReminder(builder, due);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    bool timed = false;
    const int closeAfter = qEnvironmentVariableIntValue("VX_CLOSE_AFTER_MS", &timed);
    if (timed && closeAfter >= 0) QTimer::singleShot(closeAfter, w, &QWidget::close);
    return qapp.exec();
}
