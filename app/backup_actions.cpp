#include "app/backup_actions.h"

#include "data/backups.h"
#include "platform/runtime/day_number.h"

namespace vx::app {

namespace {

void tell(AppContext& ctx, const std::string& title, const std::string& text) {
    ctx.errors.show(title, text, runtime::MessageKind::Notice);
}

bool take(AppContext& ctx, bool quietWhenTaken) {
    const BackupSettings settings = ctx.station ? ctx.station->backup() : BackupSettings{};
    if (settings.folder.empty()) {
        tell(ctx, "Backup Not Taken",
             "No backup folder is set for this station. Choose one in File > Options.");
        return false;
    }
    data::Backups backups(*ctx.data, settings.folder);
    data::BackupSet made;
    std::string error;
    if (!backups.take(settings.keep, made, error)) {
        tell(ctx, "Backup Failed", error);
        return false;
    }
    if (!quietWhenTaken) {
        std::string files;
        for (const auto& f : made.files)
            files += "\n" + f.label + ": " + std::to_string(f.records) + " records";
        tell(ctx, "Backup Taken",
             "The office's files were backed up as " + made.folder + "." + files);
    }
    return true;
}

}  // namespace

QDateTime clockDateTime(const runtime::Clock& clock) {
    const runtime::CivilDate d = runtime::dateFromDay(clock.today());
    const int hundredths = std::max(0, int(clock.now()) - 1);
    return QDateTime(QDate(d.year, d.month, d.day), QTime(0, 0).addMSecs(hundredths * 10));
}

bool backUpNow(AppContext& ctx) { return take(ctx, false); }

bool dailyBackup(AppContext& ctx) {
    if (!ctx.station || !ctx.station->backup().daily || ctx.station->backup().folder.empty())
        return false;
    const BackupSettings& settings = ctx.station->backup();
    if (!data::Backups::dailyDue(data::Backups(*ctx.data, settings.folder).list(),
                                 clockDateTime(ctx.clock()), settings.hour))
        return false;
    return take(ctx, true);
}

}  // namespace vx::app
