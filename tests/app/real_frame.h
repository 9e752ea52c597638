#pragma once
// The program's procedures in the real frame (the MDI host) over a data directory of its
// own, with a scripted message sink and a fixed clock: what the frame's window tests
// stand on. Windows still open at the end go without questions.

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "data/field_ids.h"
#include "platform/storage/database.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window.h"

namespace vx::test {

using namespace vx::app;

inline std::string phoneOf(std::int64_t pid) { return "555000" + std::to_string(1000 + pid); }
inline std::string salesmanOf(std::int64_t pid) { return "Rep" + std::to_string(pid); }

struct RealFrame {
    QTemporaryDir dir;
    runtime::FixedClock clock{739000, runtime::kMidnight};
    runtime::RecordingProgramRunner programs;
    runtime::ScriptedSink sink;
    AppContext ctx;
    std::unique_ptr<Frame> frame;

    // `beforeFrame` runs once the data files are set up and before the frame is made (a
    // test that starts from a korvan.INI of its own loads it there).
    explicit RealFrame(const std::function<void(RealFrame&)>& beforeFrame = {}) {
        ctx.services.clock = &clock;
        ctx.services.programs = &programs;
        ctx.services.sink = &sink;
        ctx.services.dataDirectory = dir.path().toStdString();
        ctx.errors.setSink(&sink);
        ctx.data = std::make_unique<data::DataFiles>(
            storage::openSqliteDatabase(dir.path().toStdString()), ctx.errors);
        if (beforeFrame) beforeFrame(*this);
        frame = std::make_unique<Frame>(ctx);
        registerProcedures(frame->procedures(), *frame);
    }
    ~RealFrame() {
        // Whatever is still open goes without questions.
        ctx.errors.setSink(&sink);
        sink.setDefault(runtime::Answer::No);
        for (int id : frame->threads().threadIds())
            if (ui::LogicalThread* t = frame->threads().thread(id)) {
                auto windows = t->windows();
                for (auto it = windows.rbegin(); it != windows.rend(); ++it) delete *it;
            }
        QApplication::processEvents();
    }

    // Contacts 1..n, each with a phone and a salesman of its own.
    void addContacts(int n) {
        auto& c = ctx.data->contacts();
        c.rm.open();
        QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
        storage::Transaction tx(ctx.data->database(), {c.fm.file()});
        for (std::int64_t pid = 1; pid <= n; ++pid) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, pid);
            c.buffer.setText(data::con::CONTACT, "Contact " + std::to_string(pid));
            c.buffer.setText(data::con::TP1, phoneOf(pid));
            c.buffer.setText(data::con::USER1, salesmanOf(pid));
            QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
        }
        QVERIFY(tx.commit().ok());
        c.rm.close();
    }
    std::vector<storage::Record> stored() {
        auto& c = ctx.data->contacts();
        c.rm.open();
        std::vector<storage::Record> out;
        storage::Error e;
        if (c.fm.ensureOpen() == data::Outcome::Ok)
            if (auto view = c.fm.file()->view(storage::ViewSpec{}, e)) view->first(100000, out);
        c.rm.close();
        return out;
    }

    ui::Window* topOf(int thread) const {
        ui::LogicalThread* t = frame->threads().thread(thread);
        return t ? qobject_cast<ui::Window*>(t->activeWindow()) : nullptr;
    }
    // The visible procedure window captioned `caption` other than `besides`, or nullptr.
    ui::Window* window(const QString& caption, QWidget* besides = nullptr) const {
        for (QMdiSubWindow* s : frame->mdiArea()->subWindowList())
            if (auto* w = qobject_cast<ui::Window*>(s->widget()))
                if (w->windowTitle() == caption && w->isVisible() && w != besides) return w;
        return nullptr;
    }
    // The same, waited for up to three seconds.
    ui::Window* waitFor(const QString& caption) const {
        ui::Window* w = nullptr;
        if (!QTest::qWaitFor([&] { return (w = window(caption)) != nullptr; }, 3000))
            return nullptr;
        return w;
    }
    // Opens the frame and lets the splash go on to the Customers browse on its thread,
    // with no menu choice made yet; that browse, or nullptr.
    ui::Window* customersOnTheSplashThread() {
        frame->open();
        const int t = frame->splashThread();
        ui::Window* splash = topOf(t);
        if (!splash) return nullptr;
        splash->close();  // the opening sequence's first close request
        if (!QTest::qWaitFor([&] { return topOf(t) && topOf(t) != splash; }, 3000)) return nullptr;
        ui::Window* w = topOf(t);
        return w && w->windowTitle() == "Customers" ? w : nullptr;
    }
};

}  // namespace vx::test
