// The office's switches in korvan.INI: read at start beside the sector list, written only
// when saved, a round trip that leaves the sectors and every other line as they are,
// and sections the program does not understand.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "app/ini_manager.h"
#include "app/startup.h"

namespace vx::app {
namespace {

using patterns::OfficeOptions;
using patterns::OfficeSwitch;

class OptionsIni : public ::testing::Test {
protected:
    std::string path() const { return (m_dir.path() + "/korvan.INI").toStdString(); }
    std::string station() const { return (m_dir.path() + "/config/station.ini").toStdString(); }
    std::string ini() const {
        QFile f(QString::fromStdString(path()));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
    }
    void writeIni(const std::string& text) {
        QFile f(QString::fromStdString(path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
    }
    OfficeOptions read() {
        IniManager m(path());
        EXPECT_TRUE(m.load());
        return m.options();
    }

    QTemporaryDir m_dir;
};

// Starts from the default, where the switches are off, so the list names the complete set that is
// on.
OfficeOptions with(std::initializer_list<OfficeSwitch> on) {
    OfficeOptions o;
    for (OfficeSwitch s : on) o.set(s, true);
    return o;
}

TEST_F(OptionsIni, AFirstRunReadsTheDeliveredDefaultAndWritesNoOptions) {
    runtime::FixedClock clock{738000, 1};
    runtime::FakeDesktopSetting desktop{0};
    runtime::RecordingProgramRunner programs;
    runtime::ScriptedSink sink;
    Services services{&clock, &desktop, &programs, &sink, m_dir.path().toStdString(),
                      path(), station()};
    runApplication(services, [](AppContext& ctx) {
        EXPECT_EQ(ctx.options.options(), OfficeOptions{});
        EXPECT_EQ(ctx.ini->options(), OfficeOptions{});
    });
    EXPECT_EQ(ini(), "[__Dont_Touch_Me__]\nSectors=0\n");
}

TEST_F(OptionsIni, SavedOptionsGoBackAndForthBesideTheSectorList) {
    const std::string sectors =
        "; kept\n[__Dont_Touch_Me__]\nSectors=2\nSectors_1=Alpha,,third\nSectors_2=b,c,d\n\n"
        "[Other]\nKey=value\n";
    writeIni(sectors);
    IniManager m(path());
    ASSERT_TRUE(m.load());
    EXPECT_EQ(m.options(), OfficeOptions{});
    const OfficeOptions o = with({OfficeSwitch::Billing, OfficeSwitch::ContactReports});
    ASSERT_TRUE(m.saveOptions(o));
    EXPECT_EQ(ini(), sectors +
                         "[Options]\nBilling=1\nTransfer=0\nImportLeads=0\nContactReports=1\n"
                         "Envelope=0\nReminder=0\n");
    EXPECT_EQ(read(), o);

    // The write at exit keeps both, each as it was.
    ASSERT_TRUE(m.save());
    EXPECT_EQ(read(), o);
    IniManager again(path());
    ASSERT_TRUE(again.load());
    ASSERT_EQ(again.sectors().size(), 2u);
    EXPECT_EQ(again.sectors()[1], (IniManager::Sector{"b", "c", "d"}));

    // Every switch off again: read back as the default.
    ASSERT_TRUE(m.saveOptions(OfficeOptions{}));
    EXPECT_EQ(read(), OfficeOptions{});
    EXPECT_EQ(ini().substr(0, sectors.size()), sectors);
}

TEST_F(OptionsIni, TheWriteAtExitKeepsWhatAnotherStationSavedSinceStartUp) {
    writeIni("[__Dont_Touch_Me__]\nSectors=1\nSectors_1=a,b,c\n");
    IniManager first(path());
    ASSERT_TRUE(first.load());
    // Another station saves its Options while this one runs, then this one exits.
    IniManager other(path());
    ASSERT_TRUE(other.load());
    ASSERT_TRUE(other.saveOptions(with({OfficeSwitch::Billing})));
    // This manager loaded before [Options] existed. Writing back only what it held in memory would
    // drop Billing=1, so save() has to keep the options found on disk.
    ASSERT_TRUE(first.save());
    EXPECT_TRUE(read().on(OfficeSwitch::Billing)) << ini();
    IniManager again(path());
    ASSERT_TRUE(again.load());
    ASSERT_EQ(again.sectors().size(), 1u);
    EXPECT_EQ(again.sectors()[0], (IniManager::Sector{"a", "b", "c"}));

    // A file removed meanwhile is written whole again from what was read at start.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path())));
    // With no file left to preserve, the sector list comes from memory. Billing is absent from the
    // result because this manager never read it.
    ASSERT_TRUE(first.save());
    EXPECT_EQ(ini(), "[__Dont_Touch_Me__]\nSectors=1\nSectors_1=a,b,c\n");
}

TEST_F(OptionsIni, TheWriteAtExitSeesAnotherStationsWriteOfTheSameSize) {
    // Within the same second and to the same length: neither size nor time tells it.
    const std::string tail = "[__Dont_Touch_Me__]\nSectors=1\nSectors_1=a,b,c\n";
    writeIni("[Options]\nBilling=0\n" + tail);
    IniManager first(path());
    ASSERT_TRUE(first.load());
    writeIni("[Options]\nBilling=1\n" + tail);
    ASSERT_TRUE(first.save());
    EXPECT_EQ(ini(), "[Options]\nBilling=1\n" + tail);
}

TEST_F(OptionsIni, SavingLeavesTheSectorsAsTheyAreOnDiskNow) {
    writeIni("[__Dont_Touch_Me__]\nSectors=0\n");
    IniManager m(path());
    ASSERT_TRUE(m.load());
    // Another station's exit wrote its sectors meanwhile.
    writeIni("[__Dont_Touch_Me__]\nSectors=1\nSectors_1=x,y,z\n");
    // The reverse case: m still holds zero sectors, while the disk has one. Saving options must
    // not write the stale list over it.
    ASSERT_TRUE(m.saveOptions(with({OfficeSwitch::Envelope})));
    // rfind with position 0 can match only at the very start, so this is a "starts with" test that
    // also fixes where [Options] begins.
    EXPECT_EQ(ini().rfind("[__Dont_Touch_Me__]\nSectors=1\nSectors_1=x,y,z\n[Options]\n", 0), 0u)
        << ini();
    EXPECT_TRUE(read().on(OfficeSwitch::Envelope));
}

struct SectionCase {
    // Becomes the suffix of the generated test name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::string section;
    OfficeOptions expected;
};
// Found by GoogleTest through argument-dependent lookup; without it a failure would dump the
// struct as raw bytes.
void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

class OptionsSection : public OptionsIni, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(OptionsSection, ReadsAsExpected) {
    writeIni("[__Dont_Touch_Me__]\nSectors=0\n" + GetParam().section);
    EXPECT_EQ(read(), GetParam().expected);
}

// In the garbage case only Reminder=on counts: maybe, 2, -1 and 0x1 leave their switches off, and
// lines without a usable key are passed over. The spellings case shows that section, key and value
// ignore case and that blanks around a value are dropped. A ReminderCommand of two spaces reads as
// the default command line.
INSTANTIATE_TEST_SUITE_P(
    Sections, OptionsSection,
    ::testing::Values(
        SectionCase{"missing", "", {}}, SectionCase{"empty", "[Options]\n", {}},
        SectionCase{"blankValues", "[options]\nBilling=\nReminderCommand=  \n", {}},
        SectionCase{"garbage",
                    "[Options]\nBilling=maybe\nTransfer=2\nImportLeads=-1\nEnvelope=0x1\n"
                    "this is no key\n=1\nReminder=on\n",
                    with({OfficeSwitch::Reminder})},
        SectionCase{"spellings",
                    "[OPTIONS]\nbilling=YES\nTRANSFER=True\nImportLeads= 1 \nContactReports=on\n",
                    with({OfficeSwitch::Billing, OfficeSwitch::Transfer, OfficeSwitch::LeadImport,
                          OfficeSwitch::ContactReports})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsIni, AValueNotUnderstoodStaysAsItIsWhileItsSwitchIsOff) {
    // Both values read as off. Saving Billing as off therefore changes nothing and its text can
    // stay, while Reminder goes from off to on and must be rewritten.
    const std::string start =
        "[__Dont_Touch_Me__]\nSectors=0\n[Options]\nBilling=maybe\nReminder=later\n";
    writeIni(start);
    IniManager m(path());
    ASSERT_TRUE(m.load());
    // Billing stays off (its value is kept), Reminder is switched on (written).
    ASSERT_TRUE(m.saveOptions(with({OfficeSwitch::Reminder})));
    const std::string text = ini();
    EXPECT_NE(text.find("Billing=maybe\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Reminder=1\n"), std::string::npos) << text;
    // The old value has to be replaced in place; a second Reminder line beside it would leave the
    // file ambiguous.
    EXPECT_EQ(text.find("later"), std::string::npos) << text;
    EXPECT_EQ(read(), with({OfficeSwitch::Reminder}));
}

// Any station can write the shared file: a command line found there is told about and
// left as it stands, never run, never taken as this station's.
TEST_F(OptionsIni, ACommandLineInTheSharedFileIsNeitherReadNorCopiedNorRemoved) {
    const std::string text =
        "[__Dont_Touch_Me__]\nSectors=0\n[Options]\nReminder=1\nReminderCommand=sh -c planted\n";
    writeIni(text);
    IniManager m(path());
    ASSERT_TRUE(m.load());
    EXPECT_EQ(m.options(), with({OfficeSwitch::Reminder}));
    EXPECT_EQ(m.sharedReminderCommand(), std::optional<std::string>("sh -c planted"));
    ASSERT_TRUE(m.saveOptions(with({OfficeSwitch::Reminder, OfficeSwitch::Billing})));
    EXPECT_NE(ini().find("ReminderCommand=sh -c planted\n"), std::string::npos) << ini();

    runtime::FixedClock clock{738000, 1};
    runtime::FakeDesktopSetting desktop{0};
    runtime::RecordingProgramRunner programs;
    runtime::ScriptedSink sink;
    Services services{&clock, &desktop, &programs, &sink, m_dir.path().toStdString(),
                      path(), station()};
    runApplication(services, [](AppContext& ctx) {
        ASSERT_TRUE(ctx.station);
        EXPECT_EQ(reminderToRun(ctx), kDefaultReminderCommand);
        ctx.options.set(OfficeOptions{});
        EXPECT_EQ(reminderToRun(ctx), "");  // switched off: nothing
    });
    EXPECT_TRUE(programs.commandLines().empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(station())));

    // The delivered command line the earlier version wrote there is not worth a word.
    writeIni("[Options]\nReminderCommand=" + std::string(kDefaultReminderCommand) + "\n");
    ASSERT_TRUE(m.load());
    EXPECT_FALSE(m.sharedReminderCommand());
}

TEST_F(OptionsIni, TheStationsCommandLineLivesInTheUsersOwnConfiguration) {
    const QByteArray was = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("home-config").toUtf8());
    EXPECT_EQ(StationSettings::defaultPath(),
              m_dir.filePath("home-config/vendrix/station.ini").toStdString());
    if (was.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", was);

    StationSettings s(station());
    ASSERT_TRUE(s.load());  // missing: the delivered one
    EXPECT_EQ(s.reminderCommand(), kDefaultReminderCommand);
    ASSERT_TRUE(s.saveReminderCommand("  office-reminder --quiet  ")) << s.errorText();
    StationSettings next(station());
    ASSERT_TRUE(next.load());
    EXPECT_EQ(next.reminderCommand(), "office-reminder --quiet");
    // Blank is the delivered one, and the key goes.
    ASSERT_TRUE(next.saveReminderCommand(" "));
    EXPECT_EQ(next.reminderCommand(), kDefaultReminderCommand);
    ASSERT_TRUE(s.load());
    EXPECT_EQ(s.reminderCommand(), kDefaultReminderCommand);
    QFile f(QString::fromStdString(station()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().indexOf("Command"), -1);

    // A folder that cannot be made refuses the save and keeps what is in force.
    ASSERT_TRUE(QFile(m_dir.filePath("plain")).open(QIODevice::WriteOnly));
    StationSettings under(m_dir.filePath("plain/vendrix/station.ini").toStdString());
    ASSERT_TRUE(under.load());
    EXPECT_FALSE(under.saveReminderCommand("other"));
    EXPECT_FALSE(under.errorText().empty());
    EXPECT_EQ(under.reminderCommand(), kDefaultReminderCommand);
}

}  // namespace
}  // namespace vx::app
