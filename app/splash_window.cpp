#include "app/splash_window.h"

namespace vx::app {

using K = ui::ControlKind;

ui::WindowDefinition zelkWindow() {
    ui::WindowDefinition d;
    d.name = "Zelk";
    d.caption = "";
    d.width = 204;
    d.height = 94;
    d.resizable = false;
    d.controls = {
        ui::control(K::Prompt, "?STRING3", "Vendrix", 60, 15, 0, 0),
        ui::control(K::Prompt, "?STRING2", "Sales desk: 1-800-555-0142  ·  help@vendrix.example", 9,
                    33, 182, 10, ui::Centred),
        ui::control(K::Image, "?IMAGE1", "Zelk.ico", 89, 51, 22, 20),
        ui::control(K::Prompt, "?STRING1", "Vendrix contact and lead manager, 2026", 11, 76, 182,
                    10, ui::Centred),
    };
    d.controls[0].font = ui::FontSpec{{}, 12, true};
    return d;
}

}  // namespace vx::app
