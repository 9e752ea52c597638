/*
 * Runs the application's start and exit in a temporary folder, with a fixed clock and fakes for
 * the desktop setting, the program runner and the message sink. A callback takes the place of the
 * frame: checks inside it see what was loaded from the INI file, and checks after runApplication
 * returns see what the exit wrote back. The sector tests compare the file's text, mostly byte for
 * byte, and some of them drive IniManager directly without the application. The last group follows
 * the desktop setting through the order of calls its fake records.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>

#include "app/ini_manager.h"

namespace vx::app {
namespace {

using runtime::DesktopSetting;

class Startup : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works with an invalid
    // folder.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_services.clock = &m_clock;
        m_services.desktop = &m_desktop;
        m_services.programs = &m_programs;
        m_services.sink = &m_sink;
        m_services.dataDirectory = m_dir.path().toStdString();
        m_services.iniName = (m_dir.path() + "/korvan.INI").toStdString();
        m_services.stationSettings = (m_dir.path() + "/config/station.ini").toStdString();
    }
    // An INI file that cannot be opened gives a text of its own, so a test can tell it from an
    // empty one.
    std::string ini() {
        QFile f(QString::fromStdString(m_services.iniName));
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        return f.readAll().toStdString();
    }
    // The file closes when `f` goes out of scope, so the whole text is on disk before the
    // application reads it. A failed open ends only this helper, not the calling test.
    void writeIni(const std::string& text) {
        QFile f(QString::fromStdString(m_services.iniName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
    }

    QTemporaryDir m_dir;
    runtime::FixedClock m_clock{738000, 1};
    runtime::FakeDesktopSetting m_desktop{1};
    runtime::RecordingProgramRunner m_programs;
    runtime::ScriptedSink m_sink;
    // Holds the addresses of the fakes above; declared after them, it is destroyed before them.
    Services m_services;
};

TEST_F(Startup, AFirstRunWritesTheSingleSectorsKeyAndNoDataFile) {
    bool ran = false;
    int code = runApplication(m_services, [&](AppContext& ctx) {
        ran = true;
        // A failed ASSERT leaves only the lambda; the checks after runApplication still run.
        ASSERT_NE(ctx.data, nullptr);
        EXPECT_TRUE(ctx.ini->sectors().empty());
        // Every record buffer starts cleared.
        EXPECT_EQ(ctx.data->contacts().buffer.number(data::con::PID), 0);
        EXPECT_EQ(ctx.data->cat().buffer.text(data::cat::DESC), "");
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ini(), "[__Dont_Touch_Me__]\nSectors=0\n");
    EXPECT_EQ(QDir(m_dir.path()).entryList({"*.TPS", "*.tps"}, QDir::Files).size(), 0);
}

TEST_F(Startup, SectorsFoundAreWrittenBackUnchangedAndInOrder) {
    const std::string text =
        "[__Dont_Touch_Me__]\nSectors=2\nSectors_1=Alpha,,third part\nSectors_2=b,c,d\n";
    writeIni(text);
    runApplication(m_services, [&](AppContext& ctx) {
        ASSERT_EQ(ctx.ini->sectors().size(), 2u);
        EXPECT_EQ(ctx.ini->sectors()[0], (IniManager::Sector{"Alpha", "", "third part"}));
        EXPECT_EQ(ctx.ini->sectors()[1], (IniManager::Sector{"b", "c", "d"}));
    });
    EXPECT_EQ(ini(), text);
}

TEST_F(Startup, AnIniFileThatCannotBeReadIsNotWrittenAtExit) {
    // A socket exists and cannot be opened for reading, even by root; the atomic save
    // would replace it as it would replace an unreadable file.
    const std::string path = m_services.iniName;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less, because the copy below also takes the terminating null.
    ASSERT_LT(path.size(), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // Binding creates the socket's entry at the INI path. Closing the descriptor does not remove
    // it, so the checks at the end still find it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    runApplication(m_services, [&](AppContext& ctx) { EXPECT_FALSE(ctx.ini->save()); });
    ::close(fd);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).exists());
    // A save that went through would have left a regular file here.
    EXPECT_FALSE(QFileInfo(QString::fromStdString(path)).isFile());
}

struct CountCase {
    const char* name;
    std::string count;
    size_t sectors;  // read, and written back as the count
};

class SectorCount : public Startup, public ::testing::WithParamInterface<CountCase> {};

// Only the sectors that are there are read, whatever the count says.
TEST_P(SectorCount, OnlyTheSectorsThatAreThereAreRead) {
    // Key 3 is missing on purpose: a count that reaches key 4 must read the gap as an empty
    // sector, while a count of 3 ends the list at 2.
    writeIni("[__Dont_Touch_Me__]\nSectors=" + GetParam().count +
             "\nSectors_1=a,b,c\nSectors_2=d,e,f\nSectors_4=g,h,i\n");
    runApplication(m_services, [&](AppContext& ctx) {
        ASSERT_EQ(ctx.ini->sectors().size(), GetParam().sectors);
        if (GetParam().sectors >= 3) {
            EXPECT_EQ(ctx.ini->sectors()[2], (IniManager::Sector{}));
        }
    });
    // The newline is part of the search, so a count of 4 is not found in 40.
    EXPECT_NE(ini().find("Sectors=" + std::to_string(GetParam().sectors) + "\n"),
              std::string::npos);
    EXPECT_NE(ini().find("Sectors_4=g,h,i\n"), std::string::npos);  // never lost
}

// The two huge counts stop at 4, the highest key there is; the second does not fit in 64 bits. A
// negative count reads nothing, yet Sectors_4 stays in the file.
INSTANTIATE_TEST_SUITE_P(Counts, SectorCount,
                         ::testing::Values(CountCase{"Huge", "2147483647", 4},
                                           CountCase{"BeyondAnyNumber", "99999999999999999999", 4},
                                           CountCase{"Three", "3", 2},
                                           CountCase{"Negative", "-5", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys match whatever their case, so sectors_3 and SECTORS_3 are the same key and g,h,i wins over
// x,y,z.
TEST_F(Startup, SectorsWrittenOutOfOrderOrTwiceReadByNumberTheFirstOfEachCounting) {
    writeIni(
        "[__Dont_Touch_Me__]\nSectors=3\nsectors_3=g,h,i\nSectors_1=a,b,c\n"
        "SECTORS_3=x,y,z\nSectors_2=d,e,f\n");
    runApplication(m_services, [&](AppContext& ctx) {
        ASSERT_EQ(ctx.ini->sectors().size(), 3u);
        EXPECT_EQ(ctx.ini->sectors()[0], (IniManager::Sector{"a", "b", "c"}));
        EXPECT_EQ(ctx.ini->sectors()[1], (IniManager::Sector{"d", "e", "f"}));
        EXPECT_EQ(ctx.ini->sectors()[2], (IniManager::Sector{"g", "h", "i"}));
    });
}

// A list not written as the exit writes it comes back written so, whatever of it was
// otherwise: the count, a key spelled otherwise, a part cut or missing, a gap.
struct RewriteCase {
    const char* name;
    std::string sectors;  // the section's lines after its header
    std::string written;  // what the section holds after the exit
};
// GoogleTest calls this to print a parameter, so a failure shows the case's name.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class SectorRewrite : public Startup, public ::testing::WithParamInterface<RewriteCase> {};

// The section after the list shows that added keys go in before the next header and that other
// sections survive the save.
TEST_P(SectorRewrite, TheExitWritesTheListAsItWasRead) {
    writeIni("[__Dont_Touch_Me__]\n" + GetParam().sectors + "[Other]\nk=v\n");
    IniManager m(m_services.iniName);
    ASSERT_TRUE(m.load());
    ASSERT_TRUE(m.save());
    EXPECT_EQ(ini(), "[__Dont_Touch_Me__]\n" + GetParam().written + "[Other]\nk=v\n");
}

// A key keeps its place and spelling when it is read. Sectors_01 counts as sector 1 but stays as
// it is, and Sectors_1 is added at the section's end; the gap's Sectors_1=,, likewise lands after
// Sectors_2.
INSTANTIATE_TEST_SUITE_P(
    Lists, SectorRewrite,
    ::testing::Values(
        RewriteCase{"AsWritten", "Sectors=2\nSectors_1=a,b,c\nsectors_2=d,e,f\n",
                    "Sectors=2\nSectors_1=a,b,c\nsectors_2=d,e,f\n"},
        RewriteCase{"CountBeyond", "Sectors=3\nSectors_1=a,b,c\n", "Sectors=1\nSectors_1=a,b,c\n"},
        RewriteCase{"KeyWithALeadingZero", "Sectors=1\nSectors_01=a,b,c\n",
                    "Sectors=1\nSectors_01=a,b,c\nSectors_1=a,b,c\n"},
        RewriteCase{"AFourthPart", "Sectors=1\nSectors_1=a,b,c,d\n",
                    "Sectors=1\nSectors_1=a,b,c\n"},
        RewriteCase{"TwoParts", "Sectors=1\nSectors_1=a,b\n", "Sectors=1\nSectors_1=a,b,\n"},
        RewriteCase{"APartTooLong", "Sectors=1\nSectors_1=" + std::string(120, 'x') + ",b,c\n",
                    "Sectors=1\nSectors_1=" + std::string(100, 'x') + ",b,c\n"},
        RewriteCase{"AGap", "Sectors=2\nSectors_2=d,e,f\n",
                    "Sectors=2\nSectors_2=d,e,f\nSectors_1=,,\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// In text order Sectors_10 would come before Sectors_2, so the comparison also fails if the keys
// are written back sorted as text.
TEST_F(Startup, FortyThousandSectorsGoBackAsTheyCame) {
    std::string text = "[__Dont_Touch_Me__]\nSectors=40000\n";
    for (int i = 1; i <= 40000; ++i)
        text += "Sectors_" + std::to_string(i) + "=s" + std::to_string(i) + ",x,y\n";
    writeIni(text);
    runApplication(m_services, [&](AppContext& ctx) {
        ASSERT_EQ(ctx.ini->sectors().size(), 40000u);
        EXPECT_EQ(ctx.ini->sectors()[39999], (IniManager::Sector{"s40000", "x", "y"}));
    });
    EXPECT_EQ(ini(), text);
}

// The result has three parts whatever the input: a fourth is dropped, missing ones are empty, and
// each is cut at 100 characters.
TEST(IniManagerSplit, PartsAreCutAtCommas) {
    EXPECT_EQ(IniManager::split("a,b,c,d"), (IniManager::Sector{"a", "b", "c"}));
    EXPECT_EQ(IniManager::split("only"), (IniManager::Sector{"only", "", ""}));
    EXPECT_EQ(IniManager::split(",,"), (IniManager::Sector{"", "", ""}));
    EXPECT_EQ(IniManager::split(std::string(120, 'x') + ",y").at(0).size(), 100u);
}

struct DragCase {
    int atStart;
    std::vector<runtime::FakeDesktopSetting::Call> whileRunning;  // calls made before the frame ran
    std::vector<runtime::FakeDesktopSetting::Call> atEnd;
};

class DragSetting : public Startup, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragSetting, IsOffWhileTheFrameRunsOnlyIfItWasOn) {
    // Assigning into the member keeps its address, so the pointer set in SetUp stays good.
    m_desktop = runtime::FakeDesktopSetting(GetParam().atStart);
    std::vector<runtime::FakeDesktopSetting::Call> seenWhileRunning;
    // The calls are copied while the frame runs, before the exit can add its own.
    runApplication(m_services, [&](AppContext&) { seenWhileRunning = m_desktop.calls(); });
    EXPECT_EQ(seenWhileRunning, GetParam().whileRunning);
    EXPECT_EQ(m_desktop.calls(), GetParam().atEnd);
}

constexpr int kQ = DesktopSetting::kQueryAction, kS = DesktopSetting::kSetAction;
// Starting at 1, the setting is queried, set to 0, and set back to 1 at the end. Starting at 0 or
// 2 it is only queried, so the exit has nothing to restore.
INSTANTIATE_TEST_SUITE_P(
    States, DragSetting,
    ::testing::Values(DragCase{1, {{kQ, 1, 0}, {kS, 0, 3}}, {{kQ, 1, 0}, {kS, 0, 3}, {kS, 1, 3}}},
                      DragCase{0, {{kQ, 0, 0}}, {{kQ, 0, 0}}},
                      DragCase{2, {{kQ, 2, 0}}, {{kQ, 2, 0}}}));

}  // namespace
}  // namespace vx::app
