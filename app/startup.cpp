#include "startup.h"

#include <QString>
#include <QtGlobal>

#include "platform/runtime/ini_file.h"
#include "platform/storage/storage_choice.h"

namespace vx::app {

bool runtimeCompatible() {
    // Built for one major version of the class library; another would not hold the
    // same objects.
    return QT_VERSION_MAJOR == QString(qVersion()).section('.', 0, 0).toInt();
}

int runApplication(const Services& services, const std::function<void(AppContext&)>& runMain) {
    if (!runtimeCompatible()) return 0;

    AppContext ctx;
    ctx.services = services;
    // The error manager first: every later object reports through it.
    ctx.errors.setSink(services.sink);
    // The six files' buffers (cleared), file managers and relation managers; no file
    // is opened here.
    // The office's korvan.INI chooses where the files are: SQLite files in the data
    // directory unless it names a server.
    const auto choice = storage::readStorageChoice(runtime::IniFile::resolve(services.iniName));
    if (!choice.warning.empty()) qWarning("vendrix: %s", choice.warning.c_str());
    ctx.data = std::make_unique<data::DataFiles>(
        storage::openChosenDatabase(services.dataDirectory, choice), ctx.errors);
    ctx.ini = std::make_unique<IniManager>(services.iniName);
    ctx.ini->load();
    ctx.options.set(ctx.ini->options());
    ctx.station = std::make_unique<StationSettings>(services.stationSettings.empty()
                                                        ? StationSettings::defaultPath()
                                                        : services.stationSettings);
    if (!ctx.station->load())
        qWarning("vendrix: %s cannot be read (%s); the delivered settings are in force",
                 ctx.station->path().c_str(), ctx.station->errorText().c_str());
    if (const auto& shared = ctx.ini->sharedReminderCommand())
        qWarning(
            "vendrix: %s names a reminder command line (%s=%s) that is not run: the "
            "shared folder names no program to run; this station's reminder is %s, its "
            "own setting (Options, kept in %s)",
            ctx.ini->fileName().c_str(), kSharedReminderCommandKey, shared->c_str(),
            ctx.station->reminderCommand().c_str(), ctx.station->path().c_str());

    using runtime::DesktopSetting;
    ctx.dragSettingAtStart = services.desktop->query();
    if (ctx.dragSettingAtStart == 1)
        services.desktop->set(0, DesktopSetting::kUpdateProfile | DesktopSetting::kBroadcast);

    runMain(ctx);

    if (ctx.dragSettingAtStart == 1)
        services.desktop->set(1, DesktopSetting::kUpdateProfile | DesktopSetting::kBroadcast);
    ctx.ini->save();
    ctx.ini.reset();
    ctx.data.reset();
    return 0;
}

}  // namespace vx::app
