/*
 * Fills the Options window from the switches in force and the station's settings, and on OK checks
 * and saves what was entered. The click handler reads every control first, then writes in a fixed
 * order: backup settings, reminder command, shared switches. When a later write is refused, the
 * earlier ones are written back from copies taken beforehand. The new switches go into ctx.options
 * last, once the files have accepted them. The window closes only after all of this has succeeded,
 * so a refusal leaves the entries on screen.
 */
#include "app/options_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/options_window.h"
#include "platform/ui/window.h"

namespace vx::app {

namespace {

// Without a sink the failure is not shown, and callers still return false. An empty `why` drops
// the brackets: file "a" with reason "full" reads "saved in a (full).", without a reason "saved in
// a.".
void tell(AppContext& ctx, const std::string& file, const std::string& why) {
    if (ctx.services.sink)
        ctx.services.sink->show({"Options",
                                 "The options could not be saved in " + file +
                                     (why.empty() ? "" : " (" + why + ")") +
                                     ". Nothing has been changed.",
                                 runtime::MessageKind::Notice});
}

void showBackup(ui::Window* w, const BackupSettings& b) {
    if (auto* box = w->control<QCheckBox>("?BACKUPDAILY")) box->setChecked(b.daily);
    if (auto* hour = w->control<QLineEdit>("?BACKUPHOUR")) hour->setText(QString::number(b.hour));
    if (auto* keep = w->control<QLineEdit>("?BACKUPKEEP")) keep->setText(QString::number(b.keep));
    if (auto* folder = w->control<QLineEdit>("?BACKUPFOLDER"))
        folder->setText(QString::fromStdString(b.folder));
}

// The backup settings as entered; false, with the entry refused, when a number is not one.
bool readBackup(AppContext& ctx, ui::Window* w, BackupSettings& b) {
    // Checks one number field and writes `out` only when it passes, so a refused entry leaves the
    // setting as it was. Blanks around the number are ignored: " 7 " gives 7 for the hour, while
    // "24", "7.5" and an empty field are refused. A control the window lacks counts as passed.
    auto number = [&](const char* label, int low, int high, const char* what, int& out) {
        auto* edit = w->control<QLineEdit>(label);
        if (!edit) return true;
        bool ok = false;
        const int n = edit->text().trimmed().toInt(&ok);
        if (ok && n >= low && n <= high) {
            out = n;
            return true;
        }
        ctx.errors.show("Options",
                        std::string("The ") + what + " must be a number from " +
                            std::to_string(low) + " to " + std::to_string(high) + ".",
                        runtime::MessageKind::Notice);
        // Puts the user on the refused field with its text selected, so that typing replaces it.
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    if (auto* box = w->control<QCheckBox>("?BACKUPDAILY")) b.daily = box->isChecked();
    if (auto* folder = w->control<QLineEdit>("?BACKUPFOLDER"))
        b.folder = folder->text().trimmed().toStdString();
    // The && stops at the first bad number, so one message appears at a time and the focus stays
    // on the field it speaks of.
    return number("?BACKUPHOUR", 0, 23, "hour of the daily backup", b.hour) &&
           number("?BACKUPKEEP", 0, 9999, "number of backup sets kept", b.keep);
}

}  // namespace

bool saveOfficeOptions(AppContext& ctx, const patterns::OfficeOptions& options,
                       const std::string& reminderCommand) {
    // The station's file first: it is this user's own, and given back when the shared
    // one then refuses, so that a failed OK changes nothing anywhere.
    const std::string before =
        ctx.station ? ctx.station->reminderCommand() : std::string(kDefaultReminderCommand);
    if (ctx.station && !ctx.station->saveReminderCommand(reminderCommand)) {
        tell(ctx, ctx.station->path(), ctx.station->errorText());
        return false;
    }
    if (ctx.ini && !ctx.ini->saveOptions(options)) {
        tell(ctx, ctx.ini->fileName(), ctx.ini->errorText());
        if (ctx.station) ctx.station->saveReminderCommand(before);
        return false;
    }
    // What the file now says, so the run goes on with what the next one will read.
    ctx.options.set(ctx.ini ? ctx.ini->options() : options);
    return true;
}

ui::Procedure optionsDialog(AppContext& ctx, const ui::WindowBuilder& builder) {
    return [&ctx, &builder](ui::Call& call) {
        ui::takeRequest(call.thread());
        ui::Window* w = builder.build(optionsWindow());
        const patterns::OfficeOptions& held = ctx.options.options();
        // Check box i belongs to switch i. The OK handler relies on the same pairing, so
        // kOptionChecks and the switches must keep one order.
        for (std::size_t i = 0; i < patterns::kOfficeSwitchCount; ++i)
            if (auto* box = w->control<QCheckBox>(kOptionChecks[i]))
                box->setChecked(held.switches[i]);
        if (auto* command = w->control<QLineEdit>("?REMINDERCOMMAND"))
            command->setText(QString::fromStdString(ctx.station ? ctx.station->reminderCommand()
                                                                : kDefaultReminderCommand));
        showBackup(w, ctx.station ? ctx.station->backup() : BackupSettings{});

        if (auto* ok = w->control<QPushButton>("?OK"))
            QObject::connect(ok, &QPushButton::clicked, w, [&ctx, w] {
                patterns::OfficeOptions chosen;
                for (std::size_t i = 0; i < patterns::kOfficeSwitchCount; ++i)
                    if (auto* box = w->control<QCheckBox>(kOptionChecks[i]))
                        chosen.switches[i] = box->isChecked();
                std::string command;
                if (auto* edit = w->control<QLineEdit>("?REMINDERCOMMAND"))
                    command = edit->text().toStdString();
                BackupSettings backup;
                // Comes before any save: a bad number ends the click with no file touched.
                if (!readBackup(ctx, w, backup)) return;
                // Given back when the rest is refused, so that a failed OK changes nothing.
                const BackupSettings before = ctx.station ? ctx.station->backup() : backup;
                // Unchanged backup settings are not written at all, and the undo below tests the
                // same comparison, so it rewrites only what this click wrote.
                if (ctx.station && !(backup == before) && !ctx.station->saveBackup(backup)) {
                    tell(ctx, ctx.station->path(), ctx.station->errorText());
                    return;
                }
                if (!saveOfficeOptions(ctx, chosen, command)) {
                    if (ctx.station && !(backup == before)) ctx.station->saveBackup(before);
                    return;
                }
                w->close();
            });
        if (auto* cancel = w->control<QPushButton>("?CANCEL"))
            QObject::connect(cancel, &QPushButton::clicked, w, &QWidget::close);
        call.open(w);
    };
}

}  // namespace vx::app
