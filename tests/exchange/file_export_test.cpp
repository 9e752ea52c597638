// The export to a file the user chose: what it leaves beside that file when it is killed,
// when a link waits there for it, and when the disk is full.

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <fstream>
#include <sstream>

#include "data/data_fixture.h"
#include "exchange/export_file.h"
#include "platform/storage/database.h"
#include "support/small_disk.h"

using namespace vx;
using namespace vx::exchange;
namespace con = vx::data::con;

namespace {

constexpr int kContacts = 1600;  // eight pages of the export

// A file that cannot be opened yields a marker text, so a vanished file fails a comparison instead
// of passing for an empty one.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Hidden entries count too, so a leftover whose name begins with a dot is still seen. Sorting by
// name lets a test compare the result with a literal list.
QStringList namesIn(const std::string& folder) {
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

int temporariesIn(const std::string& folder) {
    int n = 0;
    for (const QString& name : namesIn(folder))
        n += runtime::WholeFile::isTemporaryName(name.toStdString());
    return n;
}

// Counts line breaks, not records: it matches header plus contacts only because no field in this
// fixture holds a line break.
std::size_t lineCount(const std::string& text) {
    return std::size_t(std::count(text.begin(), text.end(), '\n'));
}

class FileExportTest : public data::testing::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        auto& c = m_files->contacts();
        c.fm.open();
        // One transaction holds all the adds and is committed before the test body runs, so that
        // the export tool, a separate process opening the same folder, can read the contacts.
        storage::Transaction tx(m_files->database(), {c.fm.file()});
        for (int pid = 1; pid <= kContacts; ++pid) {
            c.buffer.clear();
            c.buffer.setNumber(con::PID, pid);
            c.buffer.setText(con::COMPANY, "Firm " + std::to_string(pid));
            c.buffer.setText(con::CONTACT, "Person " + std::to_string(pid));
            ASSERT_TRUE(c.fm.file()->add(c.buffer.record()).ok());
        }
        ASSERT_TRUE(tx.commit().ok());
        // The exports get a subfolder of their own, since dir() also holds the database, whose
        // files would upset the checks on exact folder contents.
        m_out = dir() + "/out";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_out)));
    }
    // True only if the export succeeds and reports all 1600 contacts; the count is compared after
    // the call has filled it in.
    bool exportTo(const std::string& path) {
        std::int64_t written = 0;
        return exportToFile(m_files->contacts(), storage::ViewSpec{con::KeyPID}, path,
                            ExportFormat::Csv, written) &&
               written == kContacts;
    }
    std::string m_out;
};

}  // namespace

TEST_F(FileExportTest, AKilledExportLeavesTheChosenFileAndTheNextExportThereRemovesItsLeftover) {
    const std::string chosen = m_out + "/contacts.csv";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the tool starts.
    std::ofstream(chosen, std::ios::binary) << "kept\n";
    std::ofstream(m_out + "/notes.part", std::ios::binary) << "not ours\n";
    for (const char* killedAfter : {"page 1", "page 4", "page 7"}) {
        SCOPED_TRACE(killedAfter);
        QProcess tool;
        tool.start(VX_EXPORT_TOOL, {QString::fromStdString(dir()), QString::fromStdString(chosen)});
        ASSERT_TRUE(tool.waitForStarted());
        QByteArray line;
        // Waits at most 400 times 50 ms, about 20 seconds, for the wanted line. Lines already
        // buffered are taken without waiting, and reading stops at the match, so the kill follows
        // at once, while the tool pauses or goes on to a later page.
        for (int i = 0; i < 400 && line != killedAfter; ++i) {
            if (!tool.canReadLine()) tool.waitForReadyRead(50);
            while (tool.canReadLine() && line != killedAfter) line = tool.readLine().trimmed();
        }
        ASSERT_EQ(line, killedAfter);
        tool.kill();  // SIGKILL: no destructor runs
        ASSERT_TRUE(tool.waitForFinished());
        EXPECT_EQ(readAll(chosen), "kept\n");
        // This run's temporary is there; an earlier run's may already be gone, as an export
        // started over a second after it cleans it away.
        EXPECT_GE(temporariesIn(m_out), 1);
    }
    // The killed exports left their temporaries and nothing else.
    const int left = temporariesIn(m_out);
    EXPECT_LE(left, 3);
    // The 2 are contacts.csv and notes.part; anything else in the folder must be a temporary.
    EXPECT_EQ(namesIn(m_out).size(), 2 + left);

    // Older than a writer that has yet to lock its temporary could be.
    QThread::msleep(1100);
    // The new export has another file name, so the cleaning must cover leftovers of other targets
    // in the folder, yet spare notes.part, which merely looks like one.
    ASSERT_TRUE(exportTo(m_out + "/again.csv"));
    EXPECT_EQ(namesIn(m_out), QStringList({"again.csv", "contacts.csv", "notes.part"}));
    EXPECT_EQ(readAll(chosen), "kept\n");
    EXPECT_EQ(readAll(m_out + "/notes.part"), "not ours\n");
    EXPECT_EQ(lineCount(readAll(m_out + "/again.csv")), std::size_t(kContacts + 1));
}

TEST_F(FileExportTest, ALinkPlantedBesideTheChosenFileIsNeverWrittenThrough) {
    const std::string victim = dir() + "/victim.txt";
    std::ofstream(victim, std::ios::binary) << "someone's file\n";
    const std::string chosen = m_out + "/contacts.csv";
    // Predictable names a writer might pick for its temporary; opening one of them for writing
    // would follow the link into the victim file.
    const QStringList planted = {"contacts.csv.part", "contacts.csv.tmp", "contacts.csv~",
                                 ".contacts.csv.swp"};
    for (const QString& name : planted)
        ASSERT_EQ(::symlink(victim.c_str(), (m_out + "/" + name.toStdString()).c_str()), 0);

    ASSERT_TRUE(exportTo(chosen));
    EXPECT_TRUE(readAll(victim) == "someone's file\n");  // not printed: it may hold the export
    EXPECT_FALSE(QFileInfo(QString::fromStdString(chosen)).isSymLink());
    EXPECT_EQ(lineCount(readAll(chosen)), std::size_t(kContacts + 1));
    // The links must also survive as links, neither replaced nor removed by the export.
    for (const QString& name : planted)
        EXPECT_TRUE(QFileInfo(QString::fromStdString(m_out) + "/" + name).isSymLink())
            << name.toStdString();
    EXPECT_EQ(temporariesIn(m_out), 0);
}

TEST_F(FileExportTest, AFullDiskFailsTheExportAndKeepsTheOldFile) {
    vx::testing::SmallDisk disk;
    VX_NEED_SMALL_DISK(disk);
    // The old file has to be written before the disk is filled, as there is no room for it
    // afterwards.
    ASSERT_TRUE(disk.put("contacts.csv", "kept\n"));
    disk.fill();
    EXPECT_FALSE(exportTo(disk.path("contacts.csv")));
    EXPECT_EQ(readAll(disk.path("contacts.csv")), "kept\n");
    EXPECT_EQ(temporariesIn(disk.path()), 0);
    // Fatal on failure, because the next line reads the last message.
    ASSERT_FALSE(m_sink.messages().empty());
    const std::string told = lastMessage().text;
    EXPECT_NE(told.find("failed: Disk Full"), std::string::npos) << told;
}
