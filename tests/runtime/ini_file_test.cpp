/*
 * Runs the INI reader and writer against real files in a temporary folder and compares the bytes
 * left on disk. The fixture makes that folder the working directory for each test, so bare file
 * names land in it. An IniFile is loaded, changed in memory and then saved, and inStepWithDisk()
 * is checked against changes made on either side. Failures come back as false together with a
 * non-empty errorText().
 */
#include "platform/runtime/ini_file.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vx::runtime {
namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    // Leaves the folder before m_dir is destroyed, which happens after TearDown() and deletes it.
    // The working directory belongs to the whole process, so later tests would otherwise start in
    // a folder that is gone.
    void TearDown() override { QDir::setCurrent(m_oldCwd); }

    static void write(const char* name, const QByteArray& content) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QByteArray read(const char* name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
    QString m_oldCwd;
};

TEST_F(IniFileTest, MissingFileIsEmptyAndCreatedOnSave) {
    IniFile ini("korvan.INI");
    ASSERT_TRUE(ini.load());
    EXPECT_TRUE(ini.sections().empty());
    EXPECT_FALSE(ini.value("__Dont_Touch_Me__", "Sectors"));
    EXPECT_EQ(ini.value("__Dont_Touch_Me__", "Sectors", "0"), "0");
    ini.setValue("__Dont_Touch_Me__", "Sectors", "0");
    ASSERT_TRUE(ini.save()) << ini.errorText();
    // a bare name lands in the working directory
    EXPECT_EQ(read("korvan.INI"), QByteArray("[__Dont_Touch_Me__]\nSectors=0\n"));
}

TEST_F(IniFileTest, RoundTripKeepsOrderCommentsAndLineEnds) {
    const QByteArray original =
        "; written by hand\r\n"
        "[Second]\r\n"
        "b=2\r\n"
        "a = 1 \r\n"
        "\r\n"
        "[__Dont_Touch_Me__]\r\n"
        "Sectors=2\r\n"
        "Sectors_1=one,,three\r\n"
        "Sectors_2=,x,\r\n";
    write("korvan.INI", original);
    IniFile ini("korvan.INI");
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Second", "__Dont_Touch_Me__"}));
    EXPECT_EQ(ini.keys("second"), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(ini.value("SECOND", "A"), "1");  // names ignore case, values are trimmed
    EXPECT_EQ(ini.value("__Dont_Touch_Me__", "Sectors_2"), ",x,");
    ASSERT_TRUE(ini.save());
    // Saving without a change still rewrites a key line as key=value, so `a = 1 ` loses its
    // blanks; the comment, the empty line, the order and the CRLF ends stay as they were.
    EXPECT_EQ(read("korvan.INI"), QByteArray(original).replace("a = 1 ", "a=1"));
}

TEST_F(IniFileTest, SetAndRemoveChangeOnlyWhatTheyName) {
    write("t.ini", "[A]\nx=1\n\n[B]\ny=2\n");
    IniFile ini("t.ini");
    ASSERT_TRUE(ini.load());
    ini.setValue("a", "X", "10");            // existing key keeps its place and spelling
    ini.setValue("A", "z", "3");             // new key after the last line of its section
    ini.setValue("C", "w", "line1\nline2");  // a value stays on one line
    EXPECT_TRUE(ini.remove("B", "y"));
    EXPECT_FALSE(ini.remove("B", "y"));
    EXPECT_FALSE(ini.remove("Nope", "y"));
    ASSERT_TRUE(ini.save());
    // [B] stays although its last key is gone, z goes in before the empty line that ends [A], and
    // the new section is added at the end.
    EXPECT_EQ(read("t.ini"), QByteArray("[A]\nx=10\nz=3\n\n[B]\n[C]\nw=line1 line2\n"));
    // This comes after save() and isn't saved itself, so the file read again below still has [B].
    EXPECT_TRUE(ini.removeSection("b"));
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"A", "C"}));

    IniFile again("t.ini");
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.value("C", "w"), "line1 line2");
}

TEST_F(IniFileTest, InStepWithDiskOnlyWhileNeitherSideChanged) {
    IniFile ini("k.ini");
    ASSERT_TRUE(ini.load());
    EXPECT_TRUE(ini.inStepWithDisk());  // missing then and now
    write("k.ini", "");
    EXPECT_FALSE(ini.inStepWithDisk());  // made since, even empty

    write("k.ini", "[A]\nx=1\n");
    ASSERT_TRUE(ini.load());
    EXPECT_TRUE(ini.inStepWithDisk());
    // Size and time can't tell this edit apart, so the check has to look at the content; restoring
    // x=1 then brings both back in step.
    write("k.ini", "[A]\nx=2\n");  // another station: same size, same second
    EXPECT_FALSE(ini.inStepWithDisk());
    write("k.ini", "[A]\nx=1\n");
    EXPECT_TRUE(ini.inStepWithDisk());
    ini.setValue("A", "x", "1");  // held changed, whatever the value
    EXPECT_FALSE(ini.inStepWithDisk());
    ASSERT_TRUE(ini.save());
    EXPECT_TRUE(ini.inStepWithDisk());
    ASSERT_TRUE(QFile::remove("k.ini"));
    EXPECT_FALSE(ini.inStepWithDisk());
}

TEST_F(IniFileTest, UnreadableOrUnwritablePathIsAnErrorNotAnEmptyFile) {
    ASSERT_TRUE(QDir().mkdir("adir.ini"));
    // Something is there but it is no file, so load() must refuse; taking it for empty would hide
    // the problem until save().
    IniFile dirAsFile("adir.ini");
    EXPECT_FALSE(dirAsFile.load());
    EXPECT_FALSE(dirAsFile.errorText().empty());

    write("plain", "x");
    IniFile underAFile("plain/k.ini");  // its directory is a file
    ASSERT_TRUE(underAFile.load());     // missing, so empty
    underAFile.setValue("A", "x", "1");
    EXPECT_FALSE(underAFile.save());
    EXPECT_FALSE(underAFile.errorText().empty());
}

TEST_F(IniFileTest, UnwritableTargetFailsAndKeepsTheOldFile) {
    ASSERT_TRUE(QDir().mkdir("sub"));
    write("sub/k.ini", "[A]\nx=1\n");
    IniFile ini(m_dir.filePath("sub/k.ini").toStdString());
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.value("A", "x"), "1");
    ini.setValue("A", "x", "2");
    // Only the folder loses its write permission while k.ini keeps its own, so the save fails for
    // want of making a new entry beside the old file.
    QFile::setPermissions(m_dir.filePath("sub"), QFile::ReadOwner | QFile::ExeOwner);
    const bool saved = ini.save();
    // Restored before any check, because GTEST_SKIP returns from the test and the temporary folder
    // could not be fully deleted while sub is read-only.
    QFile::setPermissions(m_dir.filePath("sub"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (saved) GTEST_SKIP() << "directory permissions are not enforced here (running as root?)";
    EXPECT_FALSE(ini.errorText().empty());
    EXPECT_EQ(read("sub/k.ini"), QByteArray("[A]\nx=1\n"));
}

}  // namespace
}  // namespace vx::runtime
