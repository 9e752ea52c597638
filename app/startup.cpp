#include "startup.h"

#include <QDir>
#include <QString>
#include <QtGlobal>

#include "app/restore_dialog.h"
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
    // The seven files' buffers (cleared), file managers and relation managers; no file
    // is opened here.
    // The office's korvan.INI chooses where the files are: SQLite files in the data
    // directory unless it names a server.
    const auto choice = storage::readStorageChoice(runtime::IniFile::resolve(services.iniName));
    if (!choice.warning.empty()) qWarning("vendrix: %s", choice.warning.c_str());
    ctx.data = std::make_unique<data::DataFiles>(
        storage::openChosenDatabase(services.dataDirectory, choice, services.serverPassword),
        ctx.errors);
    // Other stations see this one as using the files until it ends (a restore waits).
    if (const storage::Error e = ctx.data->database().markInUse(stationName()); !e.ok())
        qWarning("vendrix: %s", e.describe().c_str());
    if (!services.draftsFolder.empty()) {
        storage::Error e;
        auto store = ctx.data->database().openDrafts(services.draftsFolder, e);
        if (!store) qWarning("vendrix: no drafts of open forms are kept: %s", e.describe().c_str());
        ctx.drafts = std::make_unique<patterns::FormDrafts>(
            std::move(store), services.draftsFolder,
            QDir(QString::fromStdString(services.dataDirectory)).absolutePath().toStdString());
    }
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
    ctx.drafts.reset();
    ctx.data.reset();
    return 0;
}

}  // namespace vx::app
