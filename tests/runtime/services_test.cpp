#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <map>
#include <optional>

#ifdef __linux__
#include <sys/prctl.h>
#include <unistd.h>
#endif

#include "platform/runtime/desktop_setting.h"
#include "platform/runtime/error_manager.h"
#include "platform/runtime/program_runner.h"

namespace vx::runtime {
namespace {

TEST(ErrorManager, FillsEveryMarker) {
    // The fields fill %File, %Message and %ErrorText in this order.
    ErrorManager::Fields f{"Contacts", "con:KeyPID", "Record Not Found (35)"};
    EXPECT_EQ(ErrorManager::fill("%File: %Message twice %Message (%ErrorText)", f),
              "Contacts: con:KeyPID twice con:KeyPID (Record Not Found (35))");
    // a file name that itself holds a marker is not filled again
    ErrorManager::Fields odd{"%Message.TPS", "KEY", ""};
    EXPECT_EQ(ErrorManager::fill("%File", odd), "%Message.TPS");
}

TEST(ErrorManager, ScriptedSinkAnswersInOrderAndFatalEndsThroughHandler) {
    ScriptedSink sink;
    // Two answers for four messages: once they are used up, a question gets its default, No.
    sink.script({Answer::Yes, Answer::Cancel});
    ErrorManager errors(&sink);
    bool ended = false;
    // The handler takes the place of ending the program, so the test can go on and look at the
    // recorded messages.
    errors.setFatalHandler([&] { ended = true; });
    EXPECT_EQ(errors.show("T", "q1", MessageKind::Question), Answer::Yes);
    EXPECT_EQ(errors.show("T", "q2", MessageKind::SaveQuestion), Answer::Cancel);
    EXPECT_EQ(errors.show("T", "q3", MessageKind::Question), Answer::No);  // default
    EXPECT_FALSE(ended);
    errors.show("Error", "Broken %File", MessageKind::Fatal, {"Work", "", ""});
    EXPECT_TRUE(ended);
    ASSERT_EQ(sink.messages().size(), 4u);
    EXPECT_EQ(sink.messages()[3].text, "Broken Work  Press OK to end this application");
}

TEST(ProgramRunner, RecordingRunnerRecordsWithoutRunning) {
    RecordingProgramRunner runner;
    runner.setAnswer(false);
    // The prepared answer is returned, and the line is still recorded exactly as given, trailing
    // blank included.
    EXPECT_FALSE(runner.run("Reminder.exe "));
    EXPECT_EQ(runner.commandLines(), (std::vector<std::string>{"Reminder.exe "}));
}

#ifndef _WIN32
// Waits (up to a few seconds) for a detached program to write its file.
QByteArray waitForFile(const QString& path) {
    for (int i = 0; i < 100; ++i) {
        QFile f(path);
        if (f.exists() && f.open(QIODevice::ReadOnly)) {
            const QByteArray content = f.readAll();
            // The newline is the last thing the script writes, so content without it is read again
            // later. After 100 tries of 50 ms the result is empty.
            if (content.endsWith('\n')) return content;
        }
        QThread::msleep(50);
    }
    return {};
}

// A script that writes its arguments, one '|' after each, to `out` in the working
// directory.
void writeScript(const QString& path, const char* out) {
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QByteArray("#!/bin/sh\nprintf '%s|' \"$@\" > ") + out + ".tmp\necho >> " + out +
                 ".tmp\nmv " + out + ".tmp " + out + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ProgramRunner, SystemRunnerSplitsWithoutShellAndFindsProgramsBesideItselfOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(old); });
    int argc = 1;
    char name[] = "test_runtime";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SystemProgramRunner runner;

    // The working directory is the shared data folder: a program planted there is not
    // found by its bare name, only when named by its path.
    writeScript(dir.filePath("Reminder.sh"), "planted.txt");
    EXPECT_FALSE(runner.run("Reminder.sh"));
    // A path, a trailing blank, a quoted argument and a shell character no shell sees.
    EXPECT_TRUE(runner.run("./Reminder.sh \"two words\" $HOME "));
    EXPECT_EQ(waitForFile(dir.filePath("planted.txt")), QByteArray("two words|$HOME|\n"));

    // A bare name is found beside the program, as the delivered reminder is.
    const QString beside =
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QString("vx-beside-%1.sh").arg(QCoreApplication::applicationPid()));
    writeScript(beside, "beside.txt");
    const auto removeBeside = qScopeGuard([&] { QFile::remove(beside); });
    EXPECT_TRUE(runner.run(QFileInfo(beside).fileName().toStdString() + " one"));
    EXPECT_EQ(waitForFile(dir.filePath("beside.txt")), QByteArray("one|\n"));

    EXPECT_FALSE(runner.run("no-such-program-here-xyz"));
    EXPECT_FALSE(runner.run("   "));
}
#endif

#ifdef __linux__
// Fields of /proc/<pid>/stat after the command name: state, parent, group, session.
struct ProcStat {
    char state = '?';
    long ppid = 0, pgrp = 0, session = 0;
};
std::optional<ProcStat> procStat(long pid) {
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = f.readAll();
    const int close = line.lastIndexOf(')');  // the name may hold blanks
    if (close < 0) return std::nullopt;
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 4) return std::nullopt;
    return ProcStat{rest[0].at(0), rest[1].toLong(), rest[2].toLong(), rest[3].toLong()};
}

// This process's children, with their state.
std::map<long, char> childrenOfOurs() {
    std::map<long, char> out;
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const long pid = name.toLong(&number);
        if (!number) continue;
        if (const auto st = procStat(pid); st && st->ppid == long(::getpid())) out[pid] = st->state;
    }
    return out;
}

// Where this process adopts orphans (PID 1 of a container does; a subreaper, as this test
// makes itself, does too), what it starts is detached all the same (a new session, made by
// the process in between, which is waited for) and, once it ends, waited for: no zombie of ours.
TEST(ProgramRunner, NothingStartedStaysAZombieOfOursWhereOrphansComeToUs) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const auto noLongerReaper = qScopeGuard([] { ::prctl(PR_SET_CHILD_SUBREAPER, 0); });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int argc = 1;
    char name[] = "test_runtime";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString program = dir.filePath("reminder.sh");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        const QString text = QString(
                                 "#!/bin/sh\necho $$ > '%1.tmp'\nmv '%1.tmp' '%1'\n"
                                 "while [ ! -e '%2' ]; do sleep 0.05; done\n")
                                 .arg(dir.filePath("pid"), dir.filePath("go"));
        script.write(text.toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ASSERT_TRUE(childrenOfOurs().empty());
    auto runner = std::make_unique<SystemProgramRunner>();
    ASSERT_TRUE(runner->run(program.toStdString()));
    const long pid = waitForFile(dir.filePath("pid")).trimmed().toLong();
    ASSERT_GT(pid, 0);

    // Only the program itself is ours, adopted and running in a session of its own. (One
    // look at /proc: its state may change between two.)
    const std::map<long, char> children = childrenOfOurs();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children.begin()->first, pid);
    const std::optional<ProcStat> st = procStat(pid);
    ASSERT_TRUE(st);
    EXPECT_NE(st->state, 'Z');
    EXPECT_NE(st->session, procStat(::getpid())->session);
    EXPECT_EQ(runner->waitingFor(), 1);

    QFile go(dir.filePath("go"));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    QElapsedTimer clock;
    clock.start();
    while (procStat(pid) && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    EXPECT_FALSE(procStat(pid)) << "state " << procStat(pid).value_or(ProcStat{}).state;
    EXPECT_TRUE(childrenOfOurs().empty());
    EXPECT_EQ(runner->waitingFor(), 0);
}
#endif

TEST(DesktopSetting, FakeRecordsQueriesAndSets) {
    FakeDesktopSetting desktop(1);
    DesktopSetting& d = desktop;
    EXPECT_EQ(d.query(), 1);
    EXPECT_TRUE(d.set(0, DesktopSetting::kUpdateProfile | DesktopSetting::kBroadcast));
    EXPECT_EQ(d.query(), 0);
    using Call = FakeDesktopSetting::Call;
    // A query is recorded as 38 with the value it answered, a set as 37 with the new value and its
    // flags; 3 is both flags combined.
    EXPECT_EQ(desktop.calls(), (std::vector<Call>{{38, 1, 0}, {37, 0, 3}, {38, 0, 0}}));
}

#ifndef _WIN32
TEST(DesktopSetting, SystemSettingIsInertWithoutTheWindowsDesktop) {
    SystemDesktopSetting desktop;
    EXPECT_EQ(desktop.query(), 0);
    // The set reports failure and keeps nothing, so the query after it still answers 0.
    EXPECT_FALSE(desktop.set(1, 3));
    EXPECT_EQ(desktop.query(), 0);
}
#endif

}  // namespace
}  // namespace vx::runtime
