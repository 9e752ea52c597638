// A station typing into the customer form, for the tests that kill it: a process of its
// own over a data directory, keeping its drafts in a station folder.
//   vx_draft_typist DIR STATIONFOLDER SEED
// Contacts 1..3 must be in DIR. It opens the customer form on one of them, types at ten
// characters a second into its remarks (first the form's number, "<n>-", then letters),
// then ends it with OK or Cancel, and goes on with the next form until it is killed.
// It prints, flushed:
//   typed N MS TEXT    after each keystroke into form N: the whole remarks now (what
//                      earlier forms saved, then this one's), MS the steady clock in
//                      milliseconds (the clock every process shares)
//   ending N           just before form N is ended
//   ended N ok|cancel  once form N has ended (its draft removed)
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <random>

#include "contacts/customer_form.h"
#include "data/data_files.h"
#include "patterns/form_drafts.h"
#include "patterns/procedure_env.h"
#include "platform/runtime/clock.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window_host.h"

using namespace vx;

namespace {

long long steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Typist {
    data::DataFiles& files;
    patterns::ProcedureEnv& env;
    ui::ThreadManager& threads;
    std::mt19937 random;
    int form = 0;

    void next() {
        ++form;
        auto& c = files.contacts();
        c.rm.open();
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, 1 + int(random() % 3));
        if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) std::exit(3);
        c.rm.close();
        const int id = threads.start([this](ui::Call& call) {
            call.thread().setRequest(ui::ReqChange);
            call.call(contacts::updCustomer(env), [this](ui::Response r) {
                std::printf("ended %d %s\n", form, r == ui::RespCompleted ? "ok" : "cancel");
                std::fflush(stdout);
                QTimer::singleShot(50, [this] { next(); });
            });
        });
        auto* w = qobject_cast<ui::Window*>(threads.thread(id)->activeWindow());
        auto* memo = w ? w->control<QPlainTextEdit>("?CON:REMARKS") : nullptr;
        if (!memo) std::exit(4);
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        QString text = QString::number(form) + "-";
        for (int n = int(random() % 40); n > 0; --n) text += QChar('a' + int(random() % 26));
        type(w, memo, text, 0);
    }

    void type(ui::Window* w, QPlainTextEdit* memo, QString text, int at) {
        if (at < text.size()) {
            QTest::keyClicks(memo, QString(text[at]));
            std::printf("typed %d %lld %s\n", form, steadyMs(),
                        memo->toPlainText().toUtf8().constData());
            std::fflush(stdout);
            QTimer::singleShot(100, w, [=, this] { type(w, memo, text, at + 1); });
            return;
        }
        std::printf("ending %d\n", form);
        std::fflush(stdout);
        if (random() % 2)
            QTest::mouseClick(w->control<QPushButton>("?OK"), Qt::LeftButton);
        else
            QTest::mouseClick(w->control<QPushButton>("?CANCEL"), Qt::LeftButton);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    QApplication app(argc, argv);
    runtime::ScriptedSink sink;  // the save question after Cancel: No
    runtime::ErrorManager errors(&sink);
    data::DataFiles files(storage::openSqliteDatabase(argv[1]), errors);
    storage::Error e;
    patterns::FormDrafts drafts(files.database().openDrafts(argv[2], e), argv[2], argv[1]);
    if (!drafts.on()) return 5;
    patterns::FormHistory history;
    ui::WindowBuilder builder;
    runtime::FixedClock clock{739000, runtime::kMidnight};
    patterns::ProcedureEnv env{files, errors, history, builder, clock, {}};
    env.drafts = &drafts;
    ui::TopLevelWindowHost host;
    ui::ThreadManager threads(host);
    Typist typist{files, env, threads, std::mt19937(unsigned(std::atoi(argv[3])))};
    QTimer::singleShot(0, [&] { typist.next(); });
    return app.exec();
}
