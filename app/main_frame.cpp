#include "main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "app/about.h"
#include "app/backup_actions.h"
#include "app/draft_recovery.h"
#include "app/options_dialog.h"
#include "app/product_icon.h"
#include "app/rebuild_progress.h"
#include "app/restore_dialog.h"
#include "data/field_ids.h"
#include "platform/print/print_setup_dialog.h"
#include "platform/ui/font_spec.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window_host.h"

namespace vx::app {

namespace {

// The menu bar's style with Alt alone reaching it: Alt pressed and let go with no other key
// between highlights the first menu (Qt's own keyboard mode of the bar), as desktop menu
// bars do; Alt with a letter is still the letter's.
class AltReachesMenuBar : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The control a clipboard action works on: the focused widget, or the line edit inside
// it (an editable combo box, a spin box).
QObject* clipboardTarget() {
    QWidget* w = QApplication::focusWidget();
    if (!w) return nullptr;
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->lineEdit();
    if (w->metaObject()->indexOfMethod("copy()") >= 0) return w;
    return w->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

std::string frameCaption() { return "  Vendrix" + std::string(53, ' ') + "v16.02"; }

QIcon productIcon(const QString& directory) {
    const QString path = QDir(directory).filePath(QStringLiteral("Zelk.ico"));
    if (QFileInfo::exists(path)) {
        QIcon icon(path);
        if (!icon.availableSizes().isEmpty()) return icon;
    }
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addPixmap(QPixmap::fromImage(drawnIcon(size)));
    return icon;
}

Frame::Frame(AppContext& ctx, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_builder(QCoreApplication::applicationDirPath()) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QString::fromStdString(frameCaption()));
    setWindowIcon(productIcon(QString::fromStdString(ctx.services.dataDirectory)));
    setFont(ui::toQFont({QStringLiteral("MS Sans Serif"), 8}, font()));

    // A first start offers the categories the program itself gives meaning to ("HOT" puts
    // a contact on the HOT list, "Hide" keeps it out of most orders), not an empty list.
    if (m_ctx.data) {
        auto& cat = m_ctx.data->of(data::FileId::Cat);
        std::vector<storage::Record> categories;
        for (const char* name : {"HOT", "Hide"}) {
            cat.buffer.clear();
            cat.buffer.setText(data::cat::DESC, name);
            categories.push_back(cat.buffer.record());
        }
        cat.buffer.clear();
        cat.fm.setNewFileRecords(std::move(categories));
    }

    m_area = new QMdiArea(this);
    setCentralWidget(m_area);
    m_host = std::make_unique<ui::MdiWindowHost>(m_area);
    m_threads = std::make_unique<ui::ThreadManager>(*m_host);
    m_backup = std::make_unique<BackgroundBackup>(ctx);

    buildMenuBar(
        menuBar(), frameMenus(), [this](const MenuEntry& e) { choose(e); },
        [this](const MenuEntry& e, QAction* a) {
            if (e.switchedBy) m_switched.emplace_back(&e, a);
        });
    const QList<QAction*> bar = menuBar()->actions();
    qsizetype at = 0;
    for (const MenuEntry& e : frameMenus())
        if (e.kind == MenuEntry::Kind::Menu && at < bar.size())
            m_barMenus.emplace_back(&e, bar[at++]);
    applyOptions();
    auto* barStyle = new AltReachesMenuBar(QApplication::style()->name());
    barStyle->setParent(menuBar());
    menuBar()->setStyle(barStyle);
    // F10 opens the first menu from anywhere in the frame, whatever window has the focus.
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this, [this] {
        for (QAction* a : menuBar()->actions())
            if (a->isVisible() && a->isEnabled() && a->menu()) {
                menuBar()->setActiveAction(a);
                return;
            }
    });
    if (m_ctx.data) showRebuildProgress(*m_ctx.data, m_builder);
    connect(&m_ctx.options, &patterns::OfficeSettings::changed, this, &Frame::applyOptions);
    connect(qApp, &QApplication::focusChanged, this, &Frame::yieldLetters);
    addAboutItem(this, QString::fromStdString(ctx.services.dataDirectory));
    statusBar();  // status tips of the item under the pointer land here
    resize(1024, 700);
    // A delete looks through the children and may wait for another station's lock: the
    // wait cursor shows meanwhile.
    if (m_ctx.data)
        for (const data::FileDef* def : data::allFiles())
            m_ctx.data->rm(def->id).setBusyHook([](bool busy) {
                if (busy)
                    QApplication::setOverrideCursor(Qt::WaitCursor);
                else
                    QApplication::restoreOverrideCursor();
            });
}

Frame::~Frame() {
    // The child windows go after this frame's members: their focus changes must not reach it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    m_backup.reset();  // waits for a set being taken
}

void Frame::open() {
    if (m_opened) return;
    m_opened = true;
    m_ctx.errors.setProcedure("Main");
    // The report date is taken once, as the frame opens, and kept for the whole run.
    m_ctx.theDate = m_ctx.clock().today();
    fitOnScreen();
    show();
    // Again once the window manager has put its frame round the window: only then is the
    // size of the frame's border and title bar known.
    QMetaObject::invokeMethod(this, &Frame::fitOnScreen, Qt::QueuedConnection);
    if (ui::Procedure splash = m_procedures.make(kSplashProcedure, m_ctx))
        m_splashThread = m_threads->start(std::move(splash));
    // What a run that ended with forms open left typed, offered back over the splash.
    offerDrafts(*this);
    // The daily backup once the frame is up, so that its message has a window to show in.
    QTimer::singleShot(0, this, [this] { m_backup->start(true); });
}

int Frame::start(patterns::ProcedureName procedure, std::size_t stackSize) {
    ui::Procedure p = m_procedures.make(procedure, m_ctx);
    return p ? m_threads->start(std::move(p), stackSize) : 0;
}

void Frame::choose(const MenuEntry& item) {
    // Every choice is also an accepted event of the frame itself: the first one of the
    // run closes whatever is on top of the splash thread (the splash, or the Customers
    // browse it went on to), and is never repeated.
    if (m_splashThread != 0) {
        m_threads->postClose(m_splashThread);
        m_splashThread = 0;
    }
    switch (item.action) {
        case MenuAction::None:
            break;
        case MenuAction::PrintSetup:
            printSetup();
            break;
        case MenuAction::Exit:
            close();
            break;
        case MenuAction::Cut:
        case MenuAction::Copy:
        case MenuAction::Paste:
            clipboard(item.action);
            break;
        case MenuAction::Start:
            if (item.procedure) start(*item.procedure, item.stackSize);
            break;
        case MenuAction::RunReminder:
            runReminder();
            break;
        case MenuAction::Options:
            options();
            break;
        case MenuAction::BackUp:
            m_backup->start(false);
            break;
        case MenuAction::Restore:
            m_threads->start(restoreDialog(m_ctx, m_builder));
            break;
    }
}

QAction* Frame::menuItem(const QString& label) const {
    return label.isEmpty() ? nullptr : menuBar()->findChild<QAction*>(label);
}

void Frame::fitOnScreen() {
    // The size asked for is in logical pixels: at a scale factor of 2 a 1280x1024 screen
    // has 640x512 of them, and the frame must not reach past its edges.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect avail = s->availableGeometry();
    const QSize chrome = frameGeometry().size() - size();
    resize(size().boundedTo(avail.size() - chrome));
    QRect r = frameGeometry();
    r.moveLeft(
        std::clamp(r.left(), avail.left(), std::max(avail.left(), avail.right() - r.width())));
    r.moveTop(std::clamp(r.top(), avail.top(), std::max(avail.top(), avail.bottom() - r.height())));
    move(r.topLeft());
}

void Frame::printSetup() {
    // Window-modal and not waited for, so the frame's event loop (and every other
    // thread's window behind it) keeps running; the choice lands in m_printer.
    auto* dialog = new print::PrintSetupDialog(m_printer, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void Frame::options() {
    // One at a time: two would each save their own ticks over the other's.
    if (m_options && m_options->isVisible()) return m_host->activate(m_options);
    if (ui::LogicalThread* t = m_threads->thread(m_threads->start(optionsDialog(m_ctx, m_builder))))
        m_options = t->activeWindow();
}

void Frame::clipboard(MenuAction action) {
    QObject* target = clipboardTarget();
    if (!target) return;
    const char* method = action == MenuAction::Cut    ? "cut"
                         : action == MenuAction::Copy ? "copy"
                                                      : "paste";
    if (target->metaObject()->indexOfMethod(QByteArray(method) + "()") >= 0)
        QMetaObject::invokeMethod(target, method);
}

void Frame::runReminder() {
    // Not waited for and not reported: a missing program changes nothing here. Switched
    // off, the item runs nothing even if something enables it.
    const std::string command = reminderToRun(m_ctx);
    if (m_ctx.services.programs && !command.empty()) m_ctx.services.programs->run(command);
    update();
}

void Frame::applyOptions() {
    for (const auto& [entry, action] : m_switched) {
        const bool on = m_ctx.options.on(*entry->switchedBy);
        action->setVisible(on || !entry->hidden);
        action->setText(menuText(*entry, action->isVisible()));
        action->setEnabled(on || !entry->disabled);
    }
    applyMenuLetters();
}

void Frame::yieldLetters() {
    // Only a child window of this frame: a window of its own has its letters to itself.
    QString letters;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == this)
        for (QWidget* w = focus; w; w = w->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                letters = mnemonicLetters(sub->widget());
                break;
            }
    if (letters == m_yielded) return;
    m_yielded = letters;
    applyMenuLetters();
}

void Frame::applyMenuLetters() {
    for (const auto& [entry, action] : m_barMenus) {
        const QChar letter = mnemonicOf(entry->text);
        const bool yielded = !letter.isNull() && m_yielded.contains(letter);
        const QString text = menuText(*entry, action->isVisible() && !yielded);
        if (action->text() != text) action->setText(text);
    }
}

void Frame::closeEvent(QCloseEvent* event) {
    if (m_mayClose) {
        QMainWindow::closeEvent(event);
        if (event->isAccepted()) {
            m_ctx.errors.setProcedure({});
            emit closed();
        }
        return;
    }
    event->ignore();
    if (m_closing) return;
    m_closing = true;
    m_threads->closeAll([this](bool allClosed) {
        m_closing = false;
        if (!allClosed) return;  // a window would not close (a form asked to save)
        m_mayClose = true;
        close();
    });
}

void runMain(AppContext& ctx) {
    Frame frame(ctx);
    // The user's own, not the office's shared folder: each user keeps the windows where
    // they like them.
    frame.host().rememberPlacesIn(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
        QStringLiteral("/windows.ini"));
    registerProcedures(frame.procedures(), frame);
    QObject::connect(&frame, &Frame::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    frame.open();
    QApplication::exec();
}

}  // namespace vx::app
