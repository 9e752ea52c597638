/*
 * Defines the splash as a fixed-size table of three texts and a picture. The splash procedure
 * finds ?IMAGE1 by name to fill it when no picture was loaded, so that name must stay.
 */
#include "app/splash_window.h"

#include "patterns/window_controls.h"

namespace vx::app {

using namespace patterns;

ui::WindowDefinition zelkWindow() {
    return window("Zelk").size(204, 94).fixedSize().controls({
        prompt("?STRING3", "Vendrix").at(60, 15).font({{}, 12, true}),
        prompt("?STRING2", "Sales desk: 1-800-555-0142  ·  help@vendrix.example")
            .at(9, 33, 182, 10)
            .centred(),
        image("?IMAGE1", "Zelk.ico").at(89, 51, 22, 20),
        prompt("?STRING1", "Vendrix contact and lead manager, 2026").at(11, 76, 182, 10).centred(),
    });
}

}  // namespace vx::app
