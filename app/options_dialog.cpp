#include "app/options_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/options_window.h"
#include "platform/ui/window.h"

namespace vx::app {

namespace {

void tell(AppContext& ctx, const std::string& file, const std::string& why) {
    if (ctx.services.sink)
        ctx.services.sink->show({"Options",
                                 "The options could not be saved in " + file +
                                     (why.empty() ? "" : " (" + why + ")") +
                                     ". Nothing has been changed.",
                                 runtime::MessageKind::Notice});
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
        for (std::size_t i = 0; i < patterns::kOfficeSwitchCount; ++i)
            if (auto* box = w->control<QCheckBox>(kOptionChecks[i]))
                box->setChecked(held.switches[i]);
        if (auto* command = w->control<QLineEdit>("?REMINDERCOMMAND"))
            command->setText(QString::fromStdString(ctx.station ? ctx.station->reminderCommand()
                                                                : kDefaultReminderCommand));

        if (auto* ok = w->control<QPushButton>("?OK"))
            QObject::connect(ok, &QPushButton::clicked, w, [&ctx, w] {
                patterns::OfficeOptions chosen;
                for (std::size_t i = 0; i < patterns::kOfficeSwitchCount; ++i)
                    if (auto* box = w->control<QCheckBox>(kOptionChecks[i]))
                        chosen.switches[i] = box->isChecked();
                std::string command;
                if (auto* edit = w->control<QLineEdit>("?REMINDERCOMMAND"))
                    command = edit->text().toStdString();
                if (saveOfficeOptions(ctx, chosen, command)) w->close();
            });
        if (auto* cancel = w->control<QPushButton>("?CANCEL"))
            QObject::connect(cancel, &QPushButton::clicked, w, &QWidget::close);
        call.open(w);
    };
}

}  // namespace vx::app
