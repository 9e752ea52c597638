// `vendrix --restore FOLDER` as a real process in the office's folder: it puts the set back
// and keeps the files as they were beside it; it refuses while another station uses the
// files, naming it, and refuses a folder that holds no set.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "data/backups.h"
#include "data/data_files.h"

namespace vx::app {
namespace {

struct Office {
    QTemporaryDir dir, sets;
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors{&sink};
    std::unique_ptr<data::DataFiles> files = std::make_unique<data::DataFiles>(
        storage::openSqliteDatabase(dir.path().toStdString()), errors);

    void add(std::int64_t pid) {
        auto& c = files->contacts();
        c.rm.open();
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, pid);
        EXPECT_EQ(c.fm.insert(), data::Outcome::Ok);
        c.rm.close();
    }
    std::int64_t contacts() {
        auto& c = files->contacts();
        c.rm.open();
        const std::int64_t n = c.fm.file() ? c.fm.file()->recordCount() : -1;
        c.rm.close();
        return n;
    }
    // The program run in the office's folder; its exit code, with what it printed.
    int run(const QStringList& args, QByteArray& out) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(VX_PROGRAM, args);
        if (!p.waitForFinished(30000)) return -1;
        out = p.readAllStandardOutput() + p.readAllStandardError();
        return p.exitCode();
    }
};

TEST(RestoreCommand, PutsTheSetBackAndKeepsTheFilesAsTheyWere) {
    Office o;
    for (int pid = 1; pid <= 3; ++pid) o.add(pid);
    data::Backups backups(*o.files, o.sets.path().toStdString());
    data::BackupSet set;
    std::string error;
    ASSERT_TRUE(backups.take(0, set, error)) << error;
    o.add(4);

    QByteArray out;
    EXPECT_EQ(o.run({"--restore", o.dir.path()}, out), 1) << out.constData();  // no set there
    EXPECT_EQ(o.contacts(), 4);

    {
        QProcess other;
        other.start(VX_STATION_TOOL, {"present", o.dir.path(), "front desk"});
        ASSERT_TRUE(other.waitForReadyRead(10000));
        EXPECT_EQ(o.run({"--restore", QString::fromStdString(set.folder)}, out), 1);
        EXPECT_TRUE(out.contains("front desk")) << out.constData();
        EXPECT_EQ(o.contacts(), 4);
        other.kill();
        other.waitForFinished(5000);
    }

    EXPECT_EQ(o.run({"--restore", QString::fromStdString(set.folder)}, out), 0) << out.constData();
    EXPECT_EQ(o.contacts(), 3);
    const auto sets = backups.list();
    ASSERT_EQ(sets.size(), 2u);  // beside the one restored, the files as they were
    for (const auto& f : sets[0].files)
        if (f.label == "Contacts") {
            EXPECT_EQ(f.records, 4);
        }
}

}  // namespace
}  // namespace vx::app
