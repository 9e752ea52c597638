#include "app/rebuild_progress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

#include "platform/print/progress_window.h"

namespace vx::app {

void showRebuildProgress(data::DataFiles& files, const ui::WindowBuilder& builder) {
    for (auto id : {data::FileId::Contacts, data::FileId::Issue, data::FileId::Work}) {
        data::FileManager& fm = files.fm(id);
        auto window = std::make_shared<QPointer<ui::Window>>();
        auto stopped = std::make_shared<bool>(false);
        const QString name = QString::fromStdString(fm.displayName());
        fm.setRebuildProgress(
            [&builder, window, stopped, name](std::int64_t done, std::int64_t total) {
                if (!*window && (total < kRebuildProgressFrom || done >= total)) return true;
                if (!*window) {
                    *stopped = false;
                    *window = print::buildProgressWindow(builder, QStringLiteral("RebuildSearch"));
                    if (auto* l = (*window)->control<QLabel>("?PROGRESS:USERSTRING"))
                        l->setText(QStringLiteral("Building the search index of %1").arg(name));
                    // The rebuild works in steps with the file free between them, so it can
                    // stop after any: the file is used as it is, its search not ready until
                    // the next opening builds the index whole.
                    if (auto* cancel = (*window)->control<QPushButton>("?PROGRESS:CANCEL"))
                        QObject::connect(cancel, &QPushButton::clicked, *window,
                                         [stopped] { *stopped = true; });
                    // Only this window takes input meanwhile: every other waits for the file.
                    (*window)->setWindowModality(Qt::ApplicationModal);
                    (*window)->show();
                }
                const int percent =
                    total > 0 ? int(std::min<std::int64_t>(100, done * 100 / total)) : 100;
                if (QProgressBar* bar = print::thermometerOf(*window)) bar->setValue(percent);
                if (auto* l = (*window)->control<QLabel>("?PROGRESS:PCTTEXT"))
                    l->setText(print::percentText(percent));
                QCoreApplication::processEvents();
                if (done >= total || *stopped) delete window->data();
                return !*stopped;
            });
    }
}

}  // namespace vx::app
