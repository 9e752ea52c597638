#pragma once
// The frame procedure `Main`: the one top-level window, with its menus and status bar,
// inside which every procedure's window opens (as a child window of its MDI area).
//
// The frame owns the logical threads (a ThreadManager over an MdiWindowHost) and the
// process's printer. Opening it records THEDATE and starts the splash `Zelk` on a thread
// of its own; the first menu choice of the run posts a close to that thread, whatever
// window is then on top of it. Menu items start their procedures by name on new threads.
// Closing the frame (Exit or the close box) first closes every procedure window, top of
// each thread first; a window that refuses to close keeps the frame open. The items of
// the office's switches follow ctx.options as they change ("Options ..." changes them).
// While a child window has the focus, a menu whose Alt letter one of the window's
// controls takes shows no letter of its own, so that the window's control wins; F10 or
// Alt alone still reach the menu bar.

#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <QString>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "app/backup_actions.h"
#include "app/frame_menu.h"
#include "app/procedures.h"
#include "platform/ui/window_builder.h"

class QAction;
class QIcon;
class QMdiArea;

namespace vx::ui {
class MdiWindowHost;
class ThreadManager;
}  // namespace vx::ui

namespace vx::app {

// "  Vendrix" + 53 blanks + "v16.02".
std::string frameCaption();

// The product icon: `Zelk.ico` from `directory` when it is there and readable, otherwise
// a plain drawn stand-in, so a window never goes without one.
QIcon productIcon(const QString& directory);

class Frame : public QMainWindow {
    Q_OBJECT
public:
    // Builds the frame (caption, icon, menus, status bar, MDI area) without showing it.
    explicit Frame(AppContext& ctx, QWidget* parent = nullptr);
    ~Frame() override;

    // The procedures menu items and the splash start by name; fill before open().
    Procedures& procedures() { return m_procedures; }

    // Opens the frame: registers "Main" with the error manager, sets THEDATE from the
    // clock, shows the window, then starts `Zelk` on a new thread (default stack) and
    // keeps its number as SPLASHTHREAD. Once; later calls do nothing.
    void open();

    // Starts the named procedure on a new logical thread. Returns the thread number, or
    // 0 when no procedure is registered under the name (then nothing happens).
    int start(patterns::ProcedureName procedure, std::size_t stackSize = 0);

    // A menu choice, as the menu dispatch receives it: the first choice of the run posts
    // a close to the splash thread, then the item's action runs.
    void choose(const MenuEntry& item);

    // The menu item with this label (objectName), or nullptr.
    QAction* menuItem(const QString& label) const;

    // SPLASHTHREAD: the splash's thread number until the first menu choice, then 0.
    int splashThread() const { return m_splashThread; }

    QPrinter& printer() { return m_printer; }  // the printer Print Setup sets up
    ui::ThreadManager& threads() { return *m_threads; }
    BackgroundBackup& backups() { return *m_backup; }
    ui::MdiWindowHost& host() { return *m_host; }
    QMdiArea* mdiArea() const { return m_area; }
    AppContext& context() { return m_ctx; }

signals:
    // The frame has closed, every procedure window with it.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void printSetup();
    void options();
    // Within the screen's free area, whatever the scale factor.
    void fitOnScreen();
    void clipboard(MenuAction action);
    void runReminder();
    // Shows and enables the switched items whose switch is on, the others as defined.
    void applyOptions();
    // The letters the child window with the focus takes, given up by the bar's menus.
    void yieldLetters();
    void applyMenuLetters();

    AppContext& m_ctx;
    Procedures m_procedures;
    QMdiArea* m_area = nullptr;
    std::unique_ptr<ui::MdiWindowHost> m_host;
    std::unique_ptr<ui::ThreadManager> m_threads;
    QPrinter m_printer{QPrinter::HighResolution};
    ui::WindowBuilder m_builder;                                    // the frame's own dialogs
    std::vector<std::pair<const MenuEntry*, QAction*>> m_switched;  // items an option governs
    std::unique_ptr<BackgroundBackup> m_backup;                     // Back Up Now and the daily set
    std::vector<std::pair<const MenuEntry*, QAction*>> m_barMenus;  // the bar's menus
    QString m_yielded;            // the Alt letters the focused child window takes
    QPointer<QWidget> m_options;  // the Options dialog while it is open
    int m_splashThread = 0;
    bool m_opened = false;
    bool m_closing = false;   // asking the procedure windows to close
    bool m_mayClose = false;  // they have: the frame's own close may go through
};

// Runs `Main`: builds the frame with the program's procedures, opens it and runs the
// event loop until the frame has closed.
void runMain(AppContext& ctx);

}  // namespace vx::app
