#pragma once
// The program's version and the frame's small "About" item. The version is the
// project's version as the build states it (CMake's project version), the same one the
// package carries. The item sits in the menu bar's right-hand corner, outside the menus,
// so the defined menus keep exactly their items.

#include <QString>

class QMainWindow;
class QMessageBox;

namespace vx::app {

// The version the program was built as, e.g. "16.02".
QString programVersion();

// The text the About box shows: the product name, the version, what it is for and the
// data folder the program works in (where a user looks for its files).
QString aboutText(const QString& dataFolder);

// Puts the "About" button (object name "?ABOUT", tooltip with the version) in the
// right-hand corner of `frame`'s menu bar. Pressing it opens the About box window-modal
// and does not wait for it, so every other window keeps running.
void addAboutItem(QMainWindow* frame, const QString& dataFolder);

// Opens the About box over `frame` (object name "About") and returns it; it deletes
// itself when closed.
QMessageBox* openAboutBox(QMainWindow* frame, const QString& dataFolder);

}  // namespace vx::app
