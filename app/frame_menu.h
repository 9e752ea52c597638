#pragma once
// The frame's menu bar as data: menus left to right, items top to bottom, each with its
// text, label (the action's object name, so a test finds it), status-bar message, state
// and what choosing it does. Hidden and disabled states come from here; only an entry
// `switchedBy` an office switch is shown and enabled while that switch is on.

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenuBar;
class QWidget;

#include "patterns/office_options.h"
#include "patterns/procedure_name.h"

namespace vx::app {

// What a menu item does when chosen.
enum class MenuAction {
    None,        // defined, does nothing
    PrintSetup,  // the printer-setup dialog for the frame's printer
    Exit,        // closes the frame
    Cut,         // clipboard actions on the focused control
    Copy,
    Paste,
    Start,        // starts `procedure` on a new logical thread
    RunReminder,  // runs the reminder's command line, then refreshes the frame
    Options,      // the Options dialog: the office's switches
    BackUp,       // a backup set of the office's files now
    Restore,      // the backup sets, one put back
};

struct MenuEntry {
    enum class Kind { Item, Separator, Menu };
    Kind kind = Kind::Item;
    QString text;
    QString label;      // object name of the item's action; empty for most menus
    QString statusTip;  // shown in the frame's status bar while the pointer is on it
    QString keys;       // its shortcut in the frame ("Ctrl+F"), if any
    bool disabled = false;
    bool hidden = false;
    MenuAction action = MenuAction::None;
    std::optional<patterns::ProcedureName> procedure;  // for Start
    std::size_t stackSize = 0;                         // for Start: bytes, kept for the record
    std::vector<MenuEntry> items;                      // a menu's items (menus and submenus)
    // While this switch is on the entry is shown and enabled, whatever its state above.
    std::optional<patterns::OfficeSwitch> switchedBy;
};

// The text `entry` shows in the menu bar: its own while shown; without its Alt letter
// while hidden, so that a hidden menu claims no mnemonic.
QString menuText(const MenuEntry& entry, bool shown);

// The Alt letter of a text ("&Rate" -> 'R'), upper case; a null QChar when it has none.
QChar mnemonicOf(const QString& text);

// The Alt letters `window`'s controls take (buttons, check boxes, prompts, group boxes,
// tabs), upper case, each once.
QString mnemonicLetters(const QWidget* window);

// The frame's menu bar.
const std::vector<MenuEntry>& frameMenus();

// Adds `menus` to `bar`: one QMenu per Menu entry (a submenu's menu action takes the
// entry's label as object name), one QAction per Item, separators as given. Choosing an
// enabled item calls `chosen` with its entry (the entry lives as long as `menus`).
// `made`, when given, is told every entry with the action made for it.
void buildMenuBar(QMenuBar* bar, const std::vector<MenuEntry>& menus,
                  const std::function<void(const MenuEntry&)>& chosen,
                  const std::function<void(const MenuEntry&, QAction*)>& made = {});

}  // namespace vx::app
