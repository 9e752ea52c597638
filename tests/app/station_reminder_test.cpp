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

INSTANTIATE_TEST_SUITE_P(Stations, StationReminder,
                         ::testing::Values(Case{"itsOwnCommandLine", true, true},
                                           Case{"switchedOff", false, true},
                                           Case{"theDeliveredReminder", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
