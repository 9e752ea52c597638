// A station killed (SIGKILL) at random moments while its user types into the customer form,
// as real processes: at the next start, nothing typed more than a second before the kill
// is missing from the draft offered, and no form that was saved or cancelled is offered.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <map>
#include <random>

#include "data/data_files.h"
#include "patterns/form_drafts.h"

namespace vx::contacts {
namespace {

long long steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Typed {
    long long at = 0;
    std::string text;
};

// What one run printed, by form.
struct Printed {
    std::map<int, std::vector<Typed>> typed;
    std::map<int, bool> ending, ended;
    int last = 0;
};

Printed parse(const QByteArray& out) {
    Printed run;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() < 2) continue;
        const int form = w[1].toInt();
        run.last = std::max(run.last, form);
        if (w[0] == "typed" && w.size() >= 4)
            run.typed[form].push_back({w[2].toLongLong(), w[3].toStdString()});
        else if (w[0] == "ending")
            run.ending[form] = true;
        else if (w[0] == "ended")
            run.ended[form] = true;
    }
    return run;
}

TEST(DraftsKilled, NothingOlderThanASecondIsLostAndNothingEndedIsOffered) {
    QTemporaryDir dir, station;
    const std::string directory = dir.path().toStdString();
    {
        runtime::ScriptedSink sink;
        runtime::ErrorManager errors(&sink);
        data::DataFiles files(storage::openSqliteDatabase(directory), errors);
        auto& c = files.contacts();
        c.rm.open();
        for (int pid = 1; pid <= 3; ++pid) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, pid);
            c.buffer.setText(data::con::CONTACT, "Contact " + std::to_string(pid));
            ASSERT_EQ(c.fm.insert(), data::Outcome::Ok);
        }
        c.rm.close();
    }
    std::mt19937 random(20270104);
    int offered = 0, checkedOld = 0;
    for (int run = 0; run < 12; ++run) {
        QProcess typist;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        typist.setProcessEnvironment(env);
        typist.start(VX_DRAFT_TYPIST, {dir.path(), station.path(), QString::number(run)});
        ASSERT_TRUE(typist.waitForStarted());
        // Until the first keystroke, then a moment anywhere in the typing and ending.
        for (int i = 0; i < 200 && typist.bytesAvailable() == 0; ++i) typist.waitForReadyRead(50);
        ASSERT_GT(typist.bytesAvailable(), 0) << typist.readAllStandardError().constData();
        QThread::msleep(300 + random() % 5000);
        const long long killedAt = steadyMs();
        typist.kill();  // SIGKILL
        ASSERT_TRUE(typist.waitForFinished(5000));
        const Printed printed = parse(typist.readAllStandardOutput());

        // The next start, as the program makes it.
        runtime::ScriptedSink sink;
        runtime::ErrorManager errors(&sink);
        data::DataFiles files(storage::openSqliteDatabase(directory), errors);
        storage::Error e;
        patterns::FormDrafts next(files.database().openDrafts(station.path().toStdString(), e),
                                  station.path().toStdString(), directory);
        const std::vector<storage::Draft> drafts = next.orphans();
        ASSERT_LE(drafts.size(), 1u);
        const int open = printed.last;  // the only form that may not have ended
        for (const storage::Draft& d : drafts) {
            std::string remarks;
            for (const auto& [label, text] : d.entries)
                if (label == "?CON:REMARKS") remarks = text;
            // Exactly something that was on the screen, in the form still open.
            int form = 0;
            for (const auto& [n, typed] : printed.typed)
                for (const Typed& t : typed)
                    if (t.text == remarks) form = n;
            EXPECT_EQ(form, open) << "not as typed in the open form: " << remarks;
            EXPECT_FALSE(printed.ended.count(form)) << "offered after it ended: " << remarks;
            ++offered;
        }
        // Everything typed a second before the kill is in the draft, unless the form was
        // already being ended (its end removes the draft).
        if (!printed.ending.count(open) && printed.typed.count(open)) {
            const Typed* old = nullptr;
            for (const Typed& t : printed.typed.at(open))
                if (t.at < killedAt - 1000) old = &t;
            if (old) {
                ++checkedOld;
                ASSERT_EQ(drafts.size(), 1u) << "lost: " << old->text;
                std::string remarks;
                for (const auto& [label, text] : drafts[0].entries)
                    if (label == "?CON:REMARKS") remarks = text;
                EXPECT_GE(remarks.size(), old->text.size()) << remarks << " lost " << old->text;
            }
        }
        for (const storage::Draft& d : drafts) next.remove(d.id);  // declined
    }
    // The random moments covered both: a form caught with a draft, and one well into typing.
    EXPECT_GT(offered, 0);
    EXPECT_GT(checkedOld, 0);
}

}  // namespace
}  // namespace vx::contacts
