// The office's switches in korvan.INI: read at start beside the sector list, written only
// when saved, a round trip that leaves the sectors and every other line as they are,
// and sections the program does not understand.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/ini_manager.h"
#include "app/startup.h"

namespace vx::app {
namespace {

using patterns::OfficeOptions;
using patterns::OfficeSwitch;

// Each test gets a fresh temporary directory, so the file does not exist until writeIni() or the
// code under test creates it, and nothing carries over between tests.
class OptionsIni : public ::testing::Test {
protected:
    std::string path() const { return (m_dir.path() + "/korvan.INI").toStdString(); }
    // An absent or unopenable file gives "<missing>", which a comparison can tell apart from a
    // file that exists but is empty.
    std::string ini() const {
        QFile f(QString::fromStdString(path()));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
    }
    // Opening with WriteOnly truncates, so the text replaces the whole file. A failed ASSERT here
    // leaves only this helper; the calling test runs on.
    void writeIni(const std::string& text) {
        QFile f(QString::fromStdString(path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
    }
    // Loads through a new manager, so the result shows what is on disk and not what the manager
    // that saved still holds in memory.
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
    Services services{&clock, &desktop, &programs, &sink, m_dir.path().toStdString(), path()};
    // The expectations in the callback run while the application is up; the file is compared only
    // after the run has ended and its exit write is done.
    runApplication(services, [](AppContext& ctx) {
        EXPECT_EQ(ctx.options.options(), OfficeOptions{});
        EXPECT_EQ(ctx.ini->options(), OfficeOptions{});
    });
    EXPECT_EQ(ini(), "[__Dont_Touch_Me__]\nSectors=0\n");
}

TEST_F(OptionsIni, SavedOptionsGoBackAndForthBesideTheSectorList) {
    // Deliberately awkward content: a comment line, a sector with an empty middle field, a blank
    // line and a foreign section. All of it has to survive byte for byte.
    const std::string sectors =
        "; kept\n[__Dont_Touch_Me__]\nSectors=2\nSectors_1=Alpha,,third\nSectors_2=b,c,d\n\n"
        "[Other]\nKey=value\n";
    writeIni(sectors);
    IniManager m(path());
    ASSERT_TRUE(m.load());
    EXPECT_EQ(m.options(), OfficeOptions{});
    OfficeOptions o = with({OfficeSwitch::Billing, OfficeSwitch::ContactReports});
    o.reminderCommand = "remind --daily";
    ASSERT_TRUE(m.saveOptions(o));
    // The new section goes after the last existing one and lists the switches that are off too, as
    // 0, so the file shows the full state.
    EXPECT_EQ(ini(), sectors +
                         "[Options]\nBilling=1\nTransfer=0\nImportLeads=0\nContactReports=1\n"
                         "Envelope=0\nReminder=0\nReminderCommand=remind --daily\n");
    EXPECT_EQ(read(), o);

    // The write at exit keeps both, each as it was.
    ASSERT_TRUE(m.save());
    EXPECT_EQ(read(), o);
    IniManager again(path());
    ASSERT_TRUE(again.load());
    ASSERT_EQ(again.sectors().size(), 2u);
    EXPECT_EQ(again.sectors()[1], (IniManager::Sector{"b", "c", "d"}));

    // Every switch off again, the delivered command line: read back as the default.
    ASSERT_TRUE(m.saveOptions(OfficeOptions{}));
    EXPECT_EQ(read(), OfficeOptions{});
    // Only the leading part is compared: the [Options] section saved earlier may remain behind it,
    // but the text before it must not move or change.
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

}  // namespace
}  // namespace vx::app
