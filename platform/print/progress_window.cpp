#include "platform/print/progress_window.h"

#include <QProgressBar>

namespace vx::print {

using ui::ControlKind;

ui::WindowDefinition progressWindowDefinition(const QString& procedure) {
    ui::WindowDefinition d;
    d.name = procedure;
    d.caption = QStringLiteral("Progress...");
    d.width = 142;
    d.height = 59;
    d.resizable = false;
    d.centred = true;
    d.controls = {
        ui::control(ControlKind::Display, "?PROGRESS:USERSTRING", "", 0, 3, 141, 10, ui::Centred),
        ui::control(ControlKind::Display, "?PROGRESS:PCTTEXT", "", 0, 30, 141, 10, ui::Centred),
        ui::control(ControlKind::Button, "?PROGRESS:CANCEL", "Cancel", 45, 42, 50, 15),
    };
    return d;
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

QProgressBar* thermometerOf(ui::Window* window) {
    return window ? window->findChild<QProgressBar*>(QStringLiteral("?PROGRESS:THERMOMETER"))
                  : nullptr;
}

QString percentText(int percent) { return QStringLiteral("%1% Complete").arg(percent); }

}  // namespace vx::print
