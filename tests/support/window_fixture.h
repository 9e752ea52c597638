#pragma once
// What every window test stands on: a data directory of its own with the seven files'
// managers, a scripted message sink, the forms' history copies, a window builder, and a
// thread manager that shows procedure windows as top-level windows. Windows still open
// at the end are closed without questions.

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "data/data_files.h"
#include "patterns/form_history.h"
#include "platform/runtime/error_manager.h"
#include "platform/storage/database.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window_builder.h"
#include "platform/ui/window_host.h"

namespace vx::test {

struct WindowFixture {
    QTemporaryDir dir;
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors{&sink};
    int fatals = 0;
    std::unique_ptr<data::DataFiles> files;
    patterns::FormHistory history;
    ui::WindowBuilder builder;
    ui::TopLevelWindowHost host;
    ui::ThreadManager threads{host};

    WindowFixture()
        : files(std::make_unique<data::DataFiles>(
              storage::openSqliteDatabase(dir.path().toStdString()), errors)) {
        errors.setFatalHandler([this] { ++fatals; });
    }
    ~WindowFixture() {
        sink.setDefault(runtime::Answer::No);
        for (int id : threads.threadIds())
            if (ui::LogicalThread* t = threads.thread(id)) {
                auto windows = t->windows();
                for (auto it = windows.rbegin(); it != windows.rend(); ++it) delete *it;
            }
        QApplication::processEvents();
    }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;
};

}  // namespace vx::test
