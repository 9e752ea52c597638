// Vendrix: the entry point. Start-up and shutdown are in startup.cpp; the frame in
// main_frame.cpp.

#include <QApplication>
#include <QDir>

#include "app/main_frame.h"
#include "app/startup.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/desktop_setting.h"
#include "platform/runtime/program_runner.h"
#include "platform/ui/message_box_sink.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    vx::runtime::SystemClock clock;
    vx::runtime::SystemDesktopSetting desktop;
    vx::runtime::SystemProgramRunner programs;
    vx::ui::MessageBoxSink sink;

    vx::app::Services services;
    services.clock = &clock;
    services.desktop = &desktop;
    services.programs = &programs;
    services.sink = &sink;
    services.dataDirectory = QDir::currentPath().toStdString();
    return vx::app::runApplication(services,
                                   [](vx::app::AppContext& ctx) { vx::app::runMain(ctx); });
}
