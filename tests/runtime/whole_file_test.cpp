/*
 * Checks that writing a file whole leaves either the old content or the complete new one. Content
 * goes to a temporary in the target's own folder, and commit() puts it in the target's place;
 * discard(), a failed write or the destructor removes the temporary and leaves the target alone.
 * The same disk-full test runs over each writer in a table, and another test covers the cleanup of
 * temporaries whose writer never finished.
 */
#include "platform/runtime/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "platform/runtime/ini_file.h"
#include "support/small_disk.h"

namespace vx::runtime {
namespace {

std::string readAll(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
}

// Hidden names are listed because our temporaries begin with a dot; without them a leftover would
// go unseen. Sorting by name lets the result be compared with a fixed list.
QStringList namesIn(const std::string& folder) {
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

// Sets the times to a minute ago, since removeLeftovers() passes over files just made.
void backdate(const std::string& path) {
    struct timespec times[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

const std::string kOld = "[Options]\nReminder=1\n[__Dont_Touch_Me__]\nSectors=0\n";

// Every way the program writes a file whole, each given the new content.
struct Writer {
    const char* name;
    std::function<bool(const std::string& path, const std::string& content, std::string& error)>
        write;
};

const Writer kWriters[] = {
    {"the INI file",
     [](const std::string& path, const std::string& content, std::string& error) {
         IniFile ini(path);
         if (!ini.load()) return false;
         ini.setValue("Options", "Remarks", content);
         const bool ok = ini.save();
         error = ini.errorText();
         return ok;
     }},
    {"at once", [](const std::string& path, const std::string& content,
                   std::string& error) { return WholeFile::write(path, content, error); }},
    {"as a stream",
     [](const std::string& path, const std::string& content, std::string& error) {
         WholeFile f(path);
         // Returns with `error` untouched, so the disk-full test, which looks for "No space" in
         // it, would not accept a failure this early.
         if (!f.open()) return false;
         for (char c : content) f.stream() << c;
         const bool ok = f.commit();
         error = f.errorText();
         return ok;
     }},
    {"as a device",
     [](const std::string& path, const std::string& content, std::string& error) {
         WholeFile f(path);
         if (!f.open()) return false;
         // The count written is ignored here, so a short write has to be remembered and reported
         // by commit().
         f.device().write(content.data(), qint64(content.size()));
         const bool ok = f.commit();
         error = f.errorText();
         return ok;
     }},
};

TEST(WholeFileTest, AFullDiskKeepsTheOldFileAndTheWriteSaysItFailed) {
    // Small enough to wait in a buffer until the end, and more than one piece written on
    // the way.
    for (const std::size_t size : {std::size_t(100), std::size_t(20'000), std::size_t(200'000)})
        for (const Writer& w : kWriters) {
            SCOPED_TRACE(std::string(w.name) + ", " + std::to_string(size) + " bytes");
            testing::SmallDisk disk;
            VX_NEED_SMALL_DISK(disk);
            ASSERT_TRUE(disk.put("korvan.INI", kOld));
            disk.fill();
            std::string error;
            EXPECT_FALSE(w.write(disk.path("korvan.INI"), std::string(size, 'r'), error));
            EXPECT_NE(error.find("No space"), std::string::npos) << error;
            EXPECT_EQ(readAll(disk.path("korvan.INI")), kOld);
            // A failed write takes its temporary with it: only the filler and the old file remain.
            EXPECT_EQ(namesIn(disk.path()), QStringList({"filler", "korvan.INI"}));
            // With room again the same write goes through.
            disk.free();
            EXPECT_TRUE(w.write(disk.path("korvan.INI"), std::string(size, 'r'), error)) << error;
            // Only a difference is checked, because the INI writer puts the text in a Remarks key
            // among the old lines while the others replace everything.
            EXPECT_NE(readAll(disk.path("korvan.INI")), kOld);
        }
}

TEST(WholeFileTest, TheTemporaryIsOursAloneAndGoneOnEveryEnd) {
    QTemporaryDir dir;
    std::string error;
    const std::string target = dir.filePath("out.csv").toStdString();
    ASSERT_TRUE(WholeFile::write(target, "old\n", error));
    // The mode is set on the old file and must survive its replacement, though the content then
    // comes from another file.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

    // Two writers on one target at once need names of their own, or one would overwrite or delete
    // the other's temporary.
    WholeFile a(target), b(target);
    ASSERT_TRUE(a.open());
    ASSERT_TRUE(b.open());
    EXPECT_NE(a.temporaryPath(), b.temporaryPath());
    for (const WholeFile* f : {&a, &b}) {
        const std::string name = f->temporaryPath().substr(dir.path().size() + 1);
        // The temporary sits directly in the target's folder, hence on the same file system, where
        // a rename can replace the target in one step.
        EXPECT_EQ(dir.filePath(QString::fromStdString(name)).toStdString(), f->temporaryPath());
        EXPECT_TRUE(WholeFile::isTemporaryName(name)) << name;
    }
    a.write("abandoned\n");
    b.stream() << "new\n";
    a.discard();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(a.temporaryPath())));
    EXPECT_EQ(readAll(target), "old\n");
    ASSERT_TRUE(b.commit()) << b.errorText();
    EXPECT_EQ(readAll(target), "new\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    {
        // Goes out of scope without commit(), which must count as giving up: no temporary is left
        // and the target keeps "new".
        WholeFile dropped(target);
        ASSERT_TRUE(dropped.open());
        dropped.write("never\n");
    }
    EXPECT_EQ(namesIn(dir.path().toStdString()), QStringList({"out.csv"}));
    EXPECT_EQ(readAll(target), "new\n");

    // A link at the target is replaced, and what it pointed at is left alone.
    const std::string elsewhere = dir.filePath("elsewhere").toStdString();
    ASSERT_TRUE(WholeFile::write(elsewhere, "precious\n", error));
    const std::string link = dir.filePath("link.csv").toStdString();
    ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
    ASSERT_TRUE(WholeFile::write(link, "exported\n", error)) << error;
    EXPECT_EQ(readAll(elsewhere), "precious\n");
    EXPECT_EQ(readAll(link), "exported\n");
    EXPECT_FALSE(QFileInfo(QString::fromStdString(link)).isSymLink());

    // A folder that refuses the temporary is a failure that says so.
    EXPECT_FALSE(WholeFile::write(dir.filePath("none/out.csv").toStdString(), "x", error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST(WholeFileTest, RemoveLeftoversDeletesOnlyAbandonedTemporariesOfOurs) {
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(name).toStdString(); };
    const auto put = [&](const char* name, bool old = true) {
        QFile f(QString::fromStdString(at(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Acme,Ann\n");
        f.close();
        if (old) backdate(at(name));
    };
    // Our names have exactly 16 lowercase hex digits; the next three differ by capitals, by having
    // 15 digits and by having 17.
    put(".vendrix-0123456789abcdef.tmp");  // abandoned: goes
    put(".vendrix-0123456789ABCDEF.tmp");  // not a name we give
    put(".vendrix-0123456789abcde.tmp");
    put(".vendrix-0123456789abcdefa.tmp");
    put("export.csv.part");
    put("someone-else.tmp");
    put(".vendrix-1111111111111111.tmp");  // another user's
    // Giving a file away takes root, so the chown must succeed exactly when the test runs as root.
    ASSERT_EQ(::chown(at(".vendrix-1111111111111111.tmp").c_str(), 65534, 65534) == 0,
              ::geteuid() == 0);
    put(".vendrix-2222222222222222.tmp");  // a write in progress holds it
    // A flock belongs to the open file description, so this lock also stops a second open within
    // the same process; read-only access is enough to take it.
    const int held = ::open(at(".vendrix-2222222222222222.tmp").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    put(".vendrix-3333333333333333.tmp", false);  // just made: perhaps not yet locked
    put("precious.csv");
    ASSERT_EQ(::symlink(at("precious.csv").c_str(), at(".vendrix-4444444444444444.tmp").c_str()),
              0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(".vendrix-5555555555555555.tmp"));
    ASSERT_EQ(::mkfifo(at(".vendrix-6666666666666666.tmp").c_str(), 0600), 0);

    const QStringList before = namesIn(dir.path().toStdString());
    const int expected = ::geteuid() == 0 ? 1 : 2;  // another's file is ours without root
    EXPECT_EQ(WholeFile::removeLeftovers(dir.path().toStdString()), expected);
    QStringList gone = before;
    for (const QString& name : namesIn(dir.path().toStdString())) gone.removeAll(name);
    if (::geteuid() == 0) {
        EXPECT_EQ(gone, QStringList({".vendrix-0123456789abcdef.tmp"}));
    }
    EXPECT_EQ(readAll(at("precious.csv")), "Acme,Ann\n");
    ::close(held);
    // Closing the one descriptor released the lock, so the file is now an ordinary leftover,
    // already old enough through backdate().
    EXPECT_GE(WholeFile::removeLeftovers(dir.path().toStdString()), 1);  // no longer held
    EXPECT_FALSE(QFile::exists(QString::fromStdString(at(".vendrix-2222222222222222.tmp"))));
}

}  // namespace
}  // namespace vx::runtime
