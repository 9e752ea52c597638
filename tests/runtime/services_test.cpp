/*
 * Checks how messages are filled and answered, how outside programs are started, and how a desktop
 * setting is read and changed. Each of the three has a substitute that gives prepared answers and
 * records what it was asked, so callers can be tested without a user, a started program or a
 * changed desktop. Outside Windows the real program runner and the real setting are tried as well.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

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

TEST(ProgramRunner, SystemRunnerSplitsWithoutShellAndFindsWorkingDirectoryProgram) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        QFile script("Reminder.sh");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The bar after each argument shows where one ends and the next begins. Writing to out.tmp
        // and renaming it means out.txt appears only when complete.
        script.write(
            "#!/bin/sh\nprintf '%s|' \"$@\" > out.tmp\necho >> out.tmp\nmv out.tmp out.txt\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    SystemProgramRunner runner;
    // Bare name, trailing blank, a quoted argument and a shell character that no shell sees.
    EXPECT_TRUE(runner.run("Reminder.sh \"two words\" $HOME "));
    // Two arguments: the quotes kept "two words" together and were removed, and $HOME arrived
    // unexpanded.
    EXPECT_EQ(waitForFile(dir.filePath("out.txt")), QByteArray("two words|$HOME|\n"));
    EXPECT_FALSE(runner.run("no-such-program-here-xyz"));
    EXPECT_FALSE(runner.run("   "));
    // The working directory belongs to the whole process, and dir is deleted when the test ends.
    QDir::setCurrent(old);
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
