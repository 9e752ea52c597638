/*
 * Puts a backup set back in place of the office's files, either from a window listing the sets or
 * from the command line. Both ways end in data::Backups::restore, which reports the set kept of
 * the replaced files, or an error with further lines of detail. The window asks first and
 * afterwards reads its list again; the command line asks nothing and answers with an exit status.
 * The small text helpers at the top serve both.
 */
#include "app/restore_dialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QSysInfo>
#include <QTableView>
#include <cstdio>
#include <memory>

#include "data/backups.h"
#include "patterns/window_controls.h"
#include "platform/ui/window.h"

namespace vx::app {

namespace {

// Joins label and record count of each file: files A with 120 records and B with 8 give "A 120, B
// 8". A set without files gives an empty text.
std::string describe(const data::BackupSet& s) {
    std::string files;
    for (const auto& f : s.files)
        files += (files.empty() ? "" : ", ") + f.label + " " + std::to_string(f.records);
    return files;
}

// takenAt counts milliseconds since 1970 in UTC; the text is in this machine's local time, so one
// set can read differently in another time zone.
std::string when(const data::BackupSet& s) {
    return QDateTime::fromMSecsSinceEpoch(s.takenAt).toString("yyyy-MM-dd hh:mm:ss").toStdString();
}

// What the user is told of a restore that was refused or failed.
std::string refusal(const std::string& error, const std::vector<std::string>& others) {
    std::string text = error;
    for (const auto& o : others) text += "\n  " + o;
    return text;
}

}  // namespace

// The process number tells apart two runs on the same machine, as in "desk1 (pid 4120)".
std::string stationName() {
    return QSysInfo::machineHostName().toStdString() + " (pid " +
           std::to_string(QCoreApplication::applicationPid()) + ")";
}

ui::WindowDefinition restoreWindow() {
    using namespace patterns;
    return window("Restore", "Restore a Backup")
        .icon("Zelk.ico")
        .size(330, 150)
        .controls({
            prompt("?PROMPTSETS", "The backup sets of this station, newest first:")
                .at(6, 6, 318, 10),
            list("?SETS").at(6, 18, 318, 108),
            button("?RESTORE", "&Restore").at(225, 131, 45, 14).defaultButton(),
            button("?CLOSE", "&Close").at(279, 131, 45, 14),
        });
}

ui::Procedure restoreDialog(AppContext& ctx, const ui::WindowBuilder& builder) {
    return [&ctx, &builder](ui::Call& call) {
        ui::takeRequest(call.thread());
        // Read once as the window opens and used for both the list and the restore, so a folder
        // changed in the options meanwhile does not affect this window.
        const std::string folder = ctx.station ? ctx.station->backup().folder : std::string();
        // Shared because the click handler outlives this call: it replaces the contents after a
        // restore, and `fill` then shows the same vector.
        auto sets =
            std::make_shared<std::vector<data::BackupSet>>(data::Backups(*ctx.data, folder).list());
        ui::Window* w = builder.build(restoreWindow());
        auto* view = w->control<QTableView>("?SETS");
        // The view does not own its model; making the window its parent ties their lifetimes
        // together.
        auto* model = new QStandardItemModel(0, 3, w);
        model->setHorizontalHeaderLabels({"Taken", "Station", "Records"});
        // Row i shows set i, and the Restore button uses the row number as an index into `sets`,
        // so the rows must not be sorted or filtered apart from it. Selecting the first row also
        // makes it current, so Restore has a target at once.
        auto fill = [model, view, sets] {
            model->removeRows(0, model->rowCount());
            for (const auto& s : *sets)
                model->appendRow({new QStandardItem(QString::fromStdString(when(s))),
                                  new QStandardItem(QString::fromStdString(s.station)),
                                  new QStandardItem(QString::fromStdString(describe(s)))});
            if (view && model->rowCount() > 0) {
                view->resizeColumnsToContents();
                view->selectRow(0);
            }
        };
        // Must come before the first fill(), since a row can be selected only once the view has
        // its model.
        if (view) {
            view->setModel(model);
            view->horizontalHeader()->setStretchLastSection(true);
        }
        fill();
        if (auto* restore = w->control<QPushButton>("?RESTORE"))
            QObject::connect(restore, &QPushButton::clicked, w, [&ctx, view, sets, folder, fill] {
                // -1 stands for no view or no current row, as with an empty list; the range check
                // below then ends the click.
                const int row =
                    view && view->currentIndex().isValid() ? view->currentIndex().row() : -1;
                if (row < 0 || row >= int(sets->size())) return;
                // A copy, so the set asked about is the one restored and named in the messages,
                // independent of the shared list.
                const data::BackupSet chosen = (*sets)[size_t(row)];
                // Any answer other than Yes returns before a file is touched.
                if (ctx.errors.show("Restore Backup",
                                    "The office's files will be replaced by the backup taken " +
                                        when(chosen) +
                                        ". The files as they are now are kept first as a set of "
                                        "their own. Restore?",
                                    runtime::MessageKind::Question) != runtime::Answer::Yes)
                    return;
                data::Backups backups(*ctx.data, folder);
                data::BackupSet kept;
                std::vector<std::string> others;
                std::string error;
                // On refusal the list stays as it is and the window remains open for another
                // choice.
                if (!backups.restore(chosen, kept, others, error)) {
                    ctx.errors.show("Restore Refused", refusal(error, others),
                                    runtime::MessageKind::Notice);
                    return;
                }
                ctx.errors.show("Backup Restored",
                                "The backup taken " + when(chosen) +
                                    " is back. The files as they were are the set taken " +
                                    when(kept) + ".",
                                runtime::MessageKind::Notice);
                *sets = backups.list();
                fill();
            });
        if (auto* close = w->control<QPushButton>("?CLOSE"))
            QObject::connect(close, &QPushButton::clicked, w, &QWidget::close);
        call.open(w);
    };
}

// Returns 0 after a restore, or 1 with the reason on stderr. The folder is checked before the
// database is opened, so a wrong path ends the run early.
int restoreFromCommandLine(const std::string& directory, const std::string& folder) {
    data::BackupSet set;
    if (!data::readBackupSet(folder, set)) {
        std::fprintf(stderr, "vendrix: %s is no backup set (it has no readable %s)\n",
                     folder.c_str(), data::kManifestName);
        return 1;
    }
    // The order of these locals matters: `errors` points to `quiet` and `files` uses `errors`, and
    // they are destroyed in reverse.
    runtime::ScriptedSink quiet;  // nothing here waits for a user
    runtime::ErrorManager errors(&quiet);
    data::DataFiles files(storage::openSqliteDatabase(directory), errors);
    files.database().markInUse(stationName());
    // The files as they are now go beside the set restored.
    const std::string root =
        QDir(QString::fromStdString(set.folder)).absoluteFilePath("..").toStdString();
    // cleanPath resolves the ".." in the text: a set in /backups/set1 gives /backups/set1/.. and
    // so /backups.
    data::Backups backups(files, QDir::cleanPath(QString::fromStdString(root)).toStdString());
    data::BackupSet kept;
    std::vector<std::string> others;
    std::string error;
    if (!backups.restore(set, kept, others, error)) {
        std::fprintf(stderr, "vendrix: %s\n", refusal(error, others).c_str());
        return 1;
    }
    std::printf("The backup taken %s (%s) is back in %s.\nThe files as they were are the set %s.\n",
                when(set).c_str(), describe(set).c_str(), directory.c_str(), kept.folder.c_str());
    return 0;
}

}  // namespace vx::app
