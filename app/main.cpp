// Vendrix: the entry point. Start-up and shutdown are in startup.cpp; the frame in
// main_frame.cpp. The program keeps its data files in the working directory; the
// installed launcher (packaging/vendrix-start) enters the office's data folder first. Its
// one argument: `--restore FOLDER` puts the backup set in FOLDER back and ends
// (restore_dialog.h).
//
// VX_MISSING_DATA_DIR, set by the launcher for a configured data folder it did not find:
// the program asks whether to make it, use another or quit, before it starts.
//
// VX_CLOSE_AFTER_MS, read here only: when set to a number, the frame is closed that many
// milliseconds after start-up, as its close box would close it. The package check starts
// the installed program once, unattended, and needs it to end by itself.

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <string>

#include "app/data_folder.h"
#include "app/main_frame.h"
#include "app/restore_dialog.h"
#include "app/server_password.h"
#include "app/startup.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/desktop_setting.h"
#include "platform/runtime/program_runner.h"
#include "platform/ui/message_box_sink.h"

int main(int argc, char** argv) {
    // vendrix --restore FOLDER: no window, for an office whose program no longer starts.
    if (argc == 3 && std::string(argv[1]) == "--restore") {
        QCoreApplication core(argc, argv);
        return vx::app::restoreFromCommandLine(QDir::currentPath().toStdString(), argv[2]);
    }
    QApplication qapp(argc, argv);
    if (qEnvironmentVariableIsSet("VX_MISSING_DATA_DIR")) {
        const QString folder =
            vx::app::askForMissingDataFolder(qEnvironmentVariable("VX_MISSING_DATA_DIR"));
        if (folder.isEmpty() || !QDir::setCurrent(folder)) return 1;
    }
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
    services.draftsFolder = vx::patterns::FormDrafts::defaultFolder();
    services.serverPassword = [](const std::string& server, int attempt, std::string& password) {
        return vx::app::askServerPassword(server, attempt, password);
    };

    bool timed = false;
    const int closeAfter = qEnvironmentVariableIntValue("VX_CLOSE_AFTER_MS", &timed);
    if (timed && closeAfter >= 0)
        QTimer::singleShot(closeAfter, &qapp, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("Main")) w->close();
        });
    return vx::app::runApplication(services,
                                   [](vx::app::AppContext& ctx) { vx::app::runMain(ctx); });
}
