#include "main_frame.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

namespace vx::app {

std::string frameCaption() { return "  Vendrix" + std::string(53, ' ') + "v16.02"; }

void runMain(AppContext& ctx) {
    QMainWindow frame;
    frame.setObjectName("Main");
    frame.setWindowTitle(QString::fromStdString(frameCaption()));
    frame.setCentralWidget(new QMdiArea(&frame));
    frame.resize(1024, 700);
    // The report date is taken once, when the frame opens, and kept for the run.
    ctx.theDate = ctx.clock().today();
    frame.show();
    QApplication::exec();
}

}  // namespace vx::app
