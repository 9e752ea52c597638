#include "app/rebuild_progress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <memory>

#include "platform/print/progress_window.h"

namespace vx::app {

void showRebuildProgress(data::DataFiles& files, const ui::WindowBuilder& builder) {
    for (auto id : {data::FileId::Contacts, data::FileId::Issue, data::FileId::Work}) {
        data::FileManager& fm = files.fm(id);
        auto window = std::make_shared<QPointer<ui::Window>>();
        const QString name = QString::fromStdString(fm.displayName());
        fm.setRebuildProgress([&builder, window, name](std::int64_t done, std::int64_t total) {
            if (!*window && (total < kRebuildProgressFrom || done >= total)) return true;
            if (!*window) {
                *window = print::buildProgressWindow(builder, QStringLiteral("RebuildSearch"));
                if (auto* l = (*window)->control<QLabel>("?PROGRESS:USERSTRING"))
                    l->setText(QStringLiteral("Building the search index of %1").arg(name));
                // The rebuild holds the file's lock: it cannot be stopped halfway.
                if (QWidget* cancel = (*window)->control("?PROGRESS:CANCEL"))
                    cancel->setEnabled(false);
                (*window)->show();
            }
            const int percent =
                total > 0 ? int(std::min<std::int64_t>(100, done * 100 / total)) : 100;
            if (QProgressBar* bar = print::thermometerOf(*window)) bar->setValue(percent);
            if (auto* l = (*window)->control<QLabel>("?PROGRESS:PCTTEXT"))
                l->setText(print::percentText(percent));
            // Painted, but no input taken: every window waits for the file.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (done >= total) delete window->data();
            return true;
        });
    }
}

}  // namespace vx::app
