#include "main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>

#include "app/about.h"
#include "app/options_dialog.h"
#include "app/product_icon.h"
#include "app/rebuild_progress.h"
#include "platform/print/print_setup_dialog.h"
#include "platform/ui/font_spec.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window_host.h"

namespace vx::app {

namespace {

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

    m_area = new QMdiArea(this);
    setCentralWidget(m_area);
    m_host = std::make_unique<ui::MdiWindowHost>(m_area);
    m_threads = std::make_unique<ui::ThreadManager>(*m_host);

    buildMenuBar(
        menuBar(), frameMenus(), [this](const MenuEntry& e) { choose(e); },
        [this](const MenuEntry& e, QAction* a) {
            if (e.switchedBy) m_switched.emplace_back(&e, a);
        });
    applyOptions();
    if (m_ctx.data) showRebuildProgress(*m_ctx.data, m_builder);
    connect(&m_ctx.options, &patterns::OfficeSettings::changed, this, &Frame::applyOptions);
    addAboutItem(this);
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

Frame::~Frame() = default;

void Frame::open() {
    if (m_opened) return;
    m_opened = true;
    m_ctx.errors.setProcedure("Main");
    // The report date is taken once, as the frame opens, and kept for the whole run.
    m_ctx.theDate = m_ctx.clock().today();
    show();
    if (ui::Procedure splash = m_procedures.make(kSplashProcedure, m_ctx))
        m_splashThread = m_threads->start(std::move(splash));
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
            m_threads->start(optionsDialog(m_ctx, m_builder));
            break;
    }
}

QAction* Frame::menuItem(const QString& label) const {
    return label.isEmpty() ? nullptr : menuBar()->findChild<QAction*>(label);
}

void Frame::printSetup() {
    // Window-modal and not waited for, so the frame's event loop (and every other
    // thread's window behind it) keeps running; the choice lands in m_printer.
    auto* dialog = new print::PrintSetupDialog(m_printer, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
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
    registerProcedures(frame.procedures(), frame);
    QObject::connect(&frame, &Frame::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    frame.open();
    QApplication::exec();
}

}  // namespace vx::app
