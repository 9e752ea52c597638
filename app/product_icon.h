#pragma once
// Our own drawn product icon: a dark blue rounded square with a yellow "V". The frame
// uses it when no `Zelk.ico` is at hand, and the package's SVG and PNG icons are made
// from the same geometry (by vx_icon_writer), so the menu entry and the window show one
// drawing.

#include <QByteArray>
#include <QImage>

namespace vx::app {

// The icon drawn at `size` × `size` pixels on a transparent background.
QImage drawnIcon(int size);

// The same drawing as an SVG document (a 256-unit square), for the desktop's icon theme.
QByteArray drawnIconSvg();

}  // namespace vx::app
