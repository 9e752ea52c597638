// Two stations on one shared folder, the second a real process of the program: what the
// first wrote into the folder (a command line in korvan.INI, a program named as the
// reminder) is never run by the second; the second runs its own user's command line,
// the delivered reminder beside the program when it has none, and nothing at all while
// the office has the reminder switched off.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <string>
#include <utility>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

void writeFile(const QString& path, const QByteArray& content, bool executable = false) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    if (executable) f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A program that notes in `marker` that it ran.
QByteArray noting(const QString& marker) {
    return "#!/bin/sh\necho \"$0 $*\" >> '" + marker.toUtf8() + "'\n";
}

std::string readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Whether a process of `program` runs with `folder` as its working directory.
bool runningIn(const QString& program, const QString& folder) {
    const QString exe = QFileInfo(program).canonicalFilePath();
    const QString cwd = QFileInfo(folder).canonicalFilePath();
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit()) continue;
        if (QFileInfo("/proc/" + pid + "/exe").symLinkTarget() == exe &&
            QFileInfo("/proc/" + pid + "/cwd").symLinkTarget() == cwd)
            return true;
    }
    return false;
}

struct Case {
    const char* name;
    bool reminderOn;
    bool stationCommand;  // the station's user has named a command line of their own
};

class StationReminder : public ::testing::TestWithParam<Case> {};

TEST_P(StationReminder, RunsOnlyWhatThisStationsUserChose) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString shared = root.filePath("shared"), config = root.filePath("config");
    const QString planted = root.filePath("planted.txt"), own = root.filePath("own.txt");
    // What another station left in the shared folder.
    writeFile(shared + "/planted.sh", noting(planted), true);
    writeFile(shared + "/vendrix-reminder", noting(planted), true);
    writeFile(shared + "/korvan.INI", "[__Dont_Touch_Me__]\nSectors=0\n[Options]\nReminder=" +
                                          QByteArray(GetParam().reminderOn ? "1" : "0") +
                                          "\nReminderCommand=" + shared.toUtf8() +
                                          "/planted.sh ran\n");
    // This station's own choice, in its user's configuration.
    writeFile(root.filePath("own/reminder.sh"), noting(own), true);
    if (GetParam().stationCommand)
        writeFile(config + "/vendrix/station.ini",
                  "[Reminder]\nCommand=" + root.filePath("own/reminder.sh").toUtf8() + " ran\n");

    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("VX_CLOSE_AFTER_MS", "3500");  // after the splash's two seconds
    env.remove("VX_DATA_DIR");
    station.setProcessEnvironment(env);
    station.setWorkingDirectory(shared);
    station.start(VX_PROGRAM, {});
    ASSERT_TRUE(station.waitForStarted());
    // A reminder started with the splash lives as long as the program (it closes after as
    // many milliseconds): watched for until the program has ended.
    bool delivered = false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000 && station.state() != QProcess::NotRunning) {
        delivered = delivered || runningIn(VX_REMINDER_PROGRAM, shared);
        station.waitForFinished(100);
    }
    delivered = delivered || runningIn(VX_REMINDER_PROGRAM, shared);
    ASSERT_EQ(station.state(), QProcess::NotRunning);
    EXPECT_EQ(station.exitCode(), 0);
    QThread::msleep(300);  // a detached program started last has written its line

    EXPECT_EQ(readAll(planted), "");
    const bool ownRuns = GetParam().reminderOn && GetParam().stationCommand;
    EXPECT_EQ(readAll(own),
              ownRuns ? root.filePath("own/reminder.sh").toStdString() + " ran\n" : "");
    EXPECT_EQ(delivered, GetParam().reminderOn && !GetParam().stationCommand);
    // Told, never run nor copied into the station's settings.
    const QByteArray log = station.readAllStandardError();
    EXPECT_TRUE(log.contains("ReminderCommand=" + shared.toUtf8() + "/planted.sh ran"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("is not run")) << log.toStdString();
    EXPECT_EQ(QFile::exists(config + "/vendrix/station.ini"), GetParam().stationCommand);
}

#ifdef __linux__
// The state of process `pid` and its parent, from /proc; state 0 once it is gone.
std::pair<char, long> stateOf(long pid) {
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {0, 0};
    const QByteArray line = f.readAll();
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return rest.size() < 2 ? std::pair<char, long>{0, 0}
                           : std::pair<char, long>{rest[0].at(0), rest[1].toLong()};
}

// The program where it adopts orphans (a subreaper here; PID 1 of a container alike): the
// reminder it starts with the splash comes to it once detached, and once the reminder has
// ended no zombie of it is left while the program runs on.
TEST(StationReminderAdopted, AnEndedReminderIsNoZombieOfTheProgram) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString shared = root.filePath("shared"), config = root.filePath("config");
    const QString pidFile = root.filePath("reminder.pid");
    writeFile(root.filePath("own/reminder.sh"),
              "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + ".tmp'\nmv '" + pidFile.toUtf8() +
                  ".tmp' '" + pidFile.toUtf8() + "'\n",
              true);
    writeFile(shared + "/korvan.INI", "[Options]\nReminder=1\n");
    writeFile(config + "/vendrix/station.ini",
              "[Reminder]\nCommand=" + root.filePath("own/reminder.sh").toUtf8() + "\n");

    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("VX_CLOSE_AFTER_MS", "5000");
    env.remove("VX_DATA_DIR");
    station.setProcessEnvironment(env);
    station.setWorkingDirectory(shared);
    // Kept across the program's exec: the program is the subreaper, not this test.
    station.setChildProcessModifier([] { ::prctl(PR_SET_CHILD_SUBREAPER, 1); });
    station.start(VX_PROGRAM, {});
    ASSERT_TRUE(station.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4500 && !QFile::exists(pidFile)) station.waitForFinished(50);
    const long pid = QString::fromUtf8(readAll(pidFile)).trimmed().toLong();
    ASSERT_GT(pid, 0) << "the reminder did not run";
    // Gone, not left a zombie of the program's, well before the program closes.
    std::pair<char, long> st = stateOf(pid);
    while (clock.elapsed() < 4500 && st.first != 0) {
        station.waitForFinished(50);
        st = stateOf(pid);
    }
    EXPECT_EQ(station.state(), QProcess::Running);
    EXPECT_EQ(st.first, 0) << "state " << st.first << ", parent " << st.second << " (the program "
                           << station.processId() << ")";
    station.waitForFinished(15000);
    EXPECT_EQ(station.exitCode(), 0);
}
#endif

INSTANTIATE_TEST_SUITE_P(Stations, StationReminder,
                         ::testing::Values(Case{"itsOwnCommandLine", true, true},
                                           Case{"switchedOff", false, true},
                                           Case{"theDeliveredReminder", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
