/*
 * Builds a report's progress window in two steps: a table of controls goes through the window
 * builder, then a progress bar is added by hand. The bar's object name is the link by which
 * thermometerOf() finds it again.
 */
#include "platform/print/progress_window.h"

#include <QProgressBar>

namespace vx::print {

ui::WindowDefinition progressWindowDefinition(const QString& procedure) {
    // Below the patterns layer: the dialect straight from the ui layer.
    using namespace ui;
    // The first text ends at 3 + 10 = 13 and the percent text starts at 30; the bar, from 15 to
    // 27, fits between them.
    return window(procedure, "Progress...")
        .size(142, 59)
        .fixedSize()
        .controls({
            display("?PROGRESS:USERSTRING").at(0, 3, 141, 10).centred(),
            display("?PROGRESS:PCTTEXT").at(0, 30, 141, 10).centred(),
            button("?PROGRESS:CANCEL", "Cancel").at(45, 42, 50, 15),
        });
}

ui::Window* buildProgressWindow(const ui::WindowBuilder& builder, const QString& procedure) {
    ui::Window* w = builder.build(progressWindowDefinition(procedure));
    w->setObjectName(procedure);
    auto* bar = new QProgressBar(w);
    bar->setObjectName(QStringLiteral("?PROGRESS:THERMOMETER"));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setGeometry(w->units().toPixels(QRect(15, 15, 111, 12)));
    return w;
}

// Gives null for a null window or one without the bar.
QProgressBar* thermometerOf(ui::Window* window) {
    return window ? window->findChild<QProgressBar*>(QStringLiteral("?PROGRESS:THERMOMETER"))
                  : nullptr;
}

QString percentText(int percent) { return QStringLiteral("%1% Complete").arg(percent); }

}  // namespace vx::print
