/*
 * Fills the dialog from the switches held in ctx.options and, on OK, gathers the controls into a
 * new OfficeOptions, which goes to the INI file first and into ctx.options second. That order is
 * what lets a failed write leave the running options untouched. Controls are looked up by name,
 * and one that the window does not have is passed over.
 */
#include "app/options_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/options_window.h"
#include "platform/ui/window.h"

namespace vx::app {

bool saveOfficeOptions(AppContext& ctx, const patterns::OfficeOptions& options) {
    // With no INI manager the write is skipped and counts as done: the options go in force unsaved
    // and the result is true.
    if (ctx.ini && !ctx.ini->saveOptions(options)) {
        if (ctx.services.sink)
            ctx.services.sink->show({"Options",
                                     "The options could not be saved in " + ctx.ini->fileName() +
                                         ". Nothing has been changed.",
                                     runtime::MessageKind::Notice});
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
            command->setText(QString::fromStdString(held.reminderCommand));

        if (auto* ok = w->control<QPushButton>("?OK"))
            QObject::connect(ok, &QPushButton::clicked, w, [&ctx, w] {
                patterns::OfficeOptions chosen;
                for (std::size_t i = 0; i < patterns::kOfficeSwitchCount; ++i)
                    if (auto* box = w->control<QCheckBox>(kOptionChecks[i]))
                        chosen.switches[i] = box->isChecked();
                // A command line of blanks only leaves the value a new OfficeOptions starts with,
                // not the one shown when the dialog opened. Any other text is kept as typed, since
                // the trimming serves the test alone.
                if (auto* command = w->control<QLineEdit>("?REMINDERCOMMAND"))
                    if (!command->text().trimmed().isEmpty())
                        chosen.reminderCommand = command->text().toStdString();
                if (saveOfficeOptions(ctx, chosen)) w->close();
            });
        if (auto* cancel = w->control<QPushButton>("?CANCEL"))
            QObject::connect(cancel, &QPushButton::clicked, w, &QWidget::close);
        call.open(w);
    };
}

}  // namespace vx::app
