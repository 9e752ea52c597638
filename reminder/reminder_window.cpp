/*
 * Describes the reminder's window and fills a newly built one from a finished DueList.
 * buildReminder looks the controls up by the names reminderWindow gives them, so a name has to
 * change in both places. The texts are set once, while building, and do not follow later changes
 * to the list.
 */
#include "reminder/reminder_window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "patterns/window_controls.h"

namespace vx::reminder {

using namespace patterns;

ui::WindowDefinition reminderWindow() {
    return window("Reminder", "Calls Due")
        .icon("Zelk.ico")
        .size(300, 160)
        .controls({
            prompt("?COUNT", "").at(8, 6, 284, 10),
            text("?LIST").at(8, 20, 284, 114).readOnly().vscroll(),
            button("?CLOSE", "&Close").at(247, 140, 45, 14).defaultButton(),
        });
}

std::string countText(const DueList& due) {
    // Tested ahead of the count: a failed read can leave the count at 0, which would otherwise be
    // shown as nothing due.
    if (!due.readable) return due.error;
    if (due.count == 0) return "No contacts due for a call";
    std::string t = std::to_string(due.count) +
                    (due.count == 1 ? " contact due for a call" : " contacts due for a call");
    // With 620 due and 500 listed the line ends in "(the first 500 shown)".
    if (due.count > std::int64_t(due.contacts.size()))
        t += " (the first " + std::to_string(due.contacts.size()) + " shown)";
    return t;
}

ui::Window* buildReminder(const ui::WindowBuilder& builder, const DueList& due) {
    ui::Window* w = builder.build(reminderWindow());
    if (auto* count = w->control<QLabel>("?COUNT"))
        count->setText(QString::fromStdString(countText(due)));
    if (auto* list = w->control<QPlainTextEdit>("?LIST")) {
        QStringList lines;
        for (const auto& c : due.contacts) lines << QString::fromStdString(dueLine(c));
        list->setPlainText(lines.join('\n'));
    }
    if (auto* close = w->control<QPushButton>("?CLOSE"))
        QObject::connect(close, &QPushButton::clicked, w, &QWidget::close);
    return w;
}

}  // namespace vx::reminder
