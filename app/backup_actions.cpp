/*
 * Takes backup sets of the data files, either on the calling thread (backUpNow, dailyBackup) or on
 * a worker thread (BackgroundBackup). Both routes read the station's settings, stop when no folder
 * is set and report through told. The worker works from copies of the settings and directory, and
 * queues its result back to the thread the object lives in. m_running has no lock, so start must
 * be called on that same thread.
 */
#include "app/backup_actions.h"

#include "data/backups.h"
#include "platform/runtime/day_number.h"

namespace vx::app {

namespace {

void tell(AppContext& ctx, const std::string& title, const std::string& text) {
    ctx.errors.show(title, text, runtime::MessageKind::Notice);
}

void noFolder(AppContext& ctx) {
    tell(ctx, "Backup Not Taken",
         "No backup folder is set for this station. Choose one in File > Options.");
}

// What came of a set, told.
bool told(AppContext& ctx, bool taken, const data::BackupSet& made, const std::string& error,
          bool quietWhenTaken) {
    if (!taken) {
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

bool take(AppContext& ctx, bool quietWhenTaken) {
    const BackupSettings settings = ctx.station ? ctx.station->backup() : BackupSettings{};
    if (settings.folder.empty()) {
        noFolder(ctx);
        return false;
    }
    data::Backups backups(*ctx.data, settings.folder);
    data::BackupSet made;
    std::string error;
    const bool taken = backups.take(settings.keep, made, error);
    return told(ctx, taken, made, error, quietWhenTaken);
}

// Without a folder this is quietly false, so a daily run never gets as far as the noFolder
// message.
bool dailyDueNow(AppContext& ctx) {
    if (!ctx.station || !ctx.station->backup().daily || ctx.station->backup().folder.empty())
        return false;
    const BackupSettings& settings = ctx.station->backup();
    return data::Backups::dailyDue(data::Backups(*ctx.data, settings.folder).list(),
                                   clockDateTime(ctx.clock()), settings.hour);
}

}  // namespace

QDateTime clockDateTime(const runtime::Clock& clock) {
    const runtime::CivilDate d = runtime::dateFromDay(clock.today());
    // The clock's time is taken as hundredths of a second counted from 1 at midnight: 1 gives
    // 00:00:00 and 360001 gives 01:00:00. The max keeps a 0 from becoming a time before midnight.
    const int hundredths = std::max(0, int(clock.now()) - 1);
    return QDateTime(QDate(d.year, d.month, d.day), QTime(0, 0).addMSecs(hundredths * 10));
}

bool backUpNow(AppContext& ctx) { return take(ctx, false); }

bool dailyBackup(AppContext& ctx) { return dailyDueNow(ctx) && take(ctx, true); }

BackgroundBackup::~BackgroundBackup() {
    // A result still queued when the join returns is dropped by Qt along with the object, so
    // neither its message nor m_ended runs.
    if (m_thread.joinable()) m_thread.join();
}

bool BackgroundBackup::start(bool daily) {
    if (m_running) {
        if (!daily) tell(m_ctx, "Backup Not Taken", "A backup is being taken already.");
        return false;
    }
    if (daily && !dailyDueNow(m_ctx)) return false;
    const BackupSettings settings = m_ctx.station ? m_ctx.station->backup() : BackupSettings{};
    if (settings.folder.empty()) {
        noFolder(m_ctx);
        return false;
    }
    // Assigning to a std::thread that is still joinable would end the program.
    if (m_thread.joinable()) m_thread.join();  // the one before has ended
    m_running = true;
    const std::string directory = m_ctx.services.dataDirectory;
    m_thread = std::thread([this, directory, settings, daily] {
        // A connection and managers of this thread's own; nothing here shows a message.
        runtime::ScriptedSink quiet;
        runtime::ErrorManager errors(&quiet);
        data::DataFiles files(storage::openSqliteDatabase(directory), errors);
        data::BackupSet made;
        std::string error;
        const bool taken = data::Backups(files, settings.folder).take(settings.keep, made, error);
        QMetaObject::invokeMethod(
            this,
            [this, taken, made, error, daily] {
                // Cleared before told and m_ended run, so m_ended may start another set. Until the
                // event loop delivers this call, the set counts as running even though its files
                // are written.
                m_running = false;
                const bool ok = told(m_ctx, taken, made, error, daily);
                if (m_ended) m_ended(ok);
            },
            Qt::QueuedConnection);
    });
    return true;
}

}  // namespace vx::app
