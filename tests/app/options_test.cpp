// The Options dialog inside the real frame, over data files and a korvan.INI of its own:
// the delivered default, each switch on and off through the dialog as the frame and an
// open Customers browse show it, Cancel, the reminder's command line, a save that
// fails, and the gallery pictures of the dialog and of the frame with every option on.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <map>
#include <memory>

#include "app/main_frame.h"
#include "app/options_dialog.h"
#include "data/field_ids.h"
#include "platform/storage/database.h"
#include "platform/ui/gallery.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window.h"
#include "real_frame.h"
#include "support/qt_test_registry.h"
#include "support/small_disk.h"

using namespace vx;
using namespace vx::app;
using patterns::OfficeSwitch;

namespace {

// The program's procedures in the real frame over a data directory and korvan.INI of
// its own, opened, with one contact.
struct OptionsFrame : test::RealFrame {
    // Runs its lambda inside the base constructor, once the data files exist and before the Frame
    // is made, so the frame is built with these options and station settings already in place. The
    // contact is stored before open() for the same reason: what opens next finds it.
    explicit OptionsFrame(const QByteArray& iniText = {})
        : RealFrame([&iniText](RealFrame& f) {
              const QString path = f.dir.filePath("korvan.INI");
              // A default-constructed QByteArray is null and leaves the directory with no
              // korvan.INI at all; an empty but non-null text would still create an empty file.
              if (!iniText.isNull()) {
                  QFile file(path);
                  QVERIFY(file.open(QIODevice::WriteOnly));
                  file.write(iniText);
              }
              // `file` went out of scope with the block above, which closes and flushes it, so
              // load() reads the complete text.
              f.ctx.ini = std::make_unique<IniManager>(path.toStdString());
              f.ctx.ini->load();
              f.ctx.options.set(f.ctx.ini->options());
              f.ctx.station = std::make_unique<StationSettings>(
                  f.dir.filePath("config/vendrix/station.ini").toStdString());
              f.ctx.station->load();
          }) {
        addContact();
        frame->open();
    }

    QString iniPath() const { return dir.filePath("korvan.INI"); }
    std::string stationPath() const { return ctx.station->path(); }
    // The marker text keeps a file that cannot be opened apart from one that is there but empty.
    QByteArray ini() const {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    void addContact() {
        auto& c = ctx.data->contacts();
        c.rm.open();
        QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
        // The buffer belongs to the shared data files, so it is cleared first: the stored record
        // then holds the two fields set here and no leftovers.
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, 1);
        c.buffer.setText(data::con::CONTACT, "Contact 1");
        QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
        c.rm.close();
    }

    // Null when no such window shows within three seconds. With a browse already open, the wait
    // may return that older one, since it matches by caption alone.
    ui::Window* customers() {
        frame->menuItem("?BROWSECONTACTS")->trigger();
        return waitFor("Customers");
    }
    ui::Window* openOptions() {
        frame->menuItem("?OPTIONS")->trigger();
        return waitFor("Options");
    }
    // Opens the dialog, sets the switches in `on` (the rest off), and presses `button`.
    void choose(std::initializer_list<OfficeSwitch> on, const char* button = "?OK") {
        ui::Window* d = openOptions();
        QVERIFY(d);
        // All boxes are cleared first, so the result depends on `on` alone and not on the switches
        // in force; choose({}) therefore switches everything off.
        for (const char* label : kOptionChecks) d->control<QCheckBox>(label)->setChecked(false);
        // The enum value is the index of the check box label, so kOptionChecks must keep the order
        // of OfficeSwitch.
        for (OfficeSwitch s : on)
            d->control<QCheckBox>(kOptionChecks[std::size_t(s)])->setChecked(true);
        // The dialog may be deleted as it closes, which would leave `d` dangling. The QPointer
        // turns null then, so the wait ends on either deletion or hiding. A button that leaves the
        // dialog up makes this wait fail, so tests of a refused save click OK themselves.
        QPointer<ui::Window> guard(d);
        d->control<QPushButton>(button)->click();
        QTRY_VERIFY(guard.isNull() || !guard->isVisible());
    }

    // "shown" or "hidden" / "enabled" or "disabled" of a menu item or menu.
    QString state(const char* label) const {
        // The first character picks the lookup: "&Reports" is searched for on the menu bar,
        // "?BROWSEBILLING" among the frame's menu items.
        QAction* a = label[0] == '&' ? menu(label) : frame->menuItem(label);
        if (!a) return "missing";
        // Visibility is asked first, so a hidden item reads "hidden" whether or not it is also
        // disabled.
        if (!a->isVisible()) return "hidden";
        return a->isEnabled() ? "enabled" : "disabled";
    }
    // A menu of the bar by its text; a hidden menu shows it without its Alt letter.
    QAction* menu(const char* text) const {
        // Both sides lose their '&', so "&Reports" finds the menu whether the bar holds "&Reports"
        // or "Reports".
        for (QAction* a : frame->menuBar()->actions())
            if (QString(a->text()).remove('&') == QString(text).remove('&')) return a;
        return nullptr;
    }
};

// The switched items and buttons of the frame and the Customers browse, as delivered.
const std::map<QString, QString> kDelivered = {
    {"?BROWSEBILLING", "disabled"},
    {"?UTILITIESTRANSFERFROMTALLYONCONTACTS", "disabled"},
    {"?UTILITIESIMPORTLEADFILE", "disabled"},
    {"?UTILITIESIMPORTCSVVCARD", "disabled"},
    {"&Reports", "hidden"},
    {"?REPORTSREPORTTHECONTACTSFILEITEM17", "hidden"},
    {"&Edit", "hidden"},
    {"?BROWSETESTREPORT", "disabled"},
    {"?BROWSEREMINDER", "disabled"},
    {"?BUTTON13", "hidden"},
    {"?BUTTON11", "hidden"},
};

// Reads the present state under exactly the labels of kDelivered, so one comparison of the maps
// covers every switched item, including those that should not have moved.
std::map<QString, QString> seen(OptionsFrame& f, ui::Window* customers) {
    std::map<QString, QString> out;
    for (const auto& [label, delivered] : kDelivered) {
        if (label.startsWith("?BUTTON")) {
            auto* b = customers->control<QPushButton>(label);
            // Buttons are judged by visibility only: "enabled" here means shown. isVisible() also
            // needs the browse itself to be on screen.
            out[label] = !b ? "missing" : b->isVisible() ? "enabled" : "hidden";
        } else {
            out[label] = f.state(label.toUtf8().constData());
        }
    }
    return out;
}

}  // namespace

class OptionsTest : public QObject {
    Q_OBJECT
private slots:
    void theDeliveredDefaultKeepsEverythingAsItWas() {
        const QByteArray text = "[__Dont_Touch_Me__]\nSectors=0\n";
        OptionsFrame f(text);
        ui::Window* customers = f.customers();
        QVERIFY(customers);
        QCOMPARE(seen(f, customers), kDelivered);
        // Opening the dialog and cancelling it writes nothing.
        f.choose({OfficeSwitch::Billing, OfficeSwitch::Reminder}, "?CANCEL");
        QCOMPARE(seen(f, customers), kDelivered);
        // Compared byte for byte, so even an added [Options] section with every switch off would
        // fail.
        QCOMPARE(f.ini(), text);
        QVERIFY(f.ctx.options.options() == patterns::OfficeOptions{});
        // The dialog shows the switches in force.
        ui::Window* d = f.openOptions();
        QVERIFY(d);
        // Billing and Reminder were ticked before the cancel; they must read off again here, as
        // the dialog starts from the options in force and not from its last use.
        for (const char* label : kOptionChecks) QVERIFY(!d->control<QCheckBox>(label)->isChecked());
        QCOMPARE(d->control<QLineEdit>("?REMINDERCOMMAND")->text(),
                 QString(kDefaultReminderCommand));
        d->close();
    }

    // QtTest pairs this with the test of the same name without `_data` and runs that once per row.
    // A row must list every label its switch changes, because all others are expected as
    // delivered.
    void eachSwitchTakesEffectAtOnceInTheFrameAndAnOpenBrowse_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("changed");  // what the switch shows and enables
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("billing") << int(OfficeSwitch::Billing)
                                 << QStringList{"?BROWSEBILLING", "?BUTTON13"}
                                 << QByteArray("Billing=1");
        QTest::newRow("transfer") << int(OfficeSwitch::Transfer)
                                  << QStringList{"?UTILITIESTRANSFERFROMTALLYONCONTACTS"}
                                  << QByteArray("Transfer=1");
        QTest::newRow("import") << int(OfficeSwitch::LeadImport)
                                << QStringList{"?UTILITIESIMPORTLEADFILE",
                                               "?UTILITIESIMPORTCSVVCARD"}
                                << QByteArray("ImportLeads=1");
        // Only the menu itself is listed: ?REPORTSREPORTTHECONTACTSFILEITEM17 is expected to stay
        // hidden even with this switch on.
        QTest::newRow("reports") << int(OfficeSwitch::ContactReports) << QStringList{"&Reports"}
                                 << QByteArray("ContactReports=1");
        QTest::newRow("envelope") << int(OfficeSwitch::Envelope)
                                  << QStringList{"?BROWSETESTREPORT", "?BUTTON11"}
                                  << QByteArray("Envelope=1");
        QTest::newRow("reminder") << int(OfficeSwitch::Reminder) << QStringList{"?BROWSEREMINDER"}
                                  << QByteArray("Reminder=1");
    }
    void eachSwitchTakesEffectAtOnceInTheFrameAndAnOpenBrowse() {
        QFETCH(int, option);
        QFETCH(QStringList, changed);
        QFETCH(QByteArray, key);
        OptionsFrame f("[__Dont_Touch_Me__]\nSectors=1\nSectors_1=a,b,c\n");
        ui::Window* customers = f.customers();
        QVERIFY(customers);

        f.choose({OfficeSwitch(option)});
        // For the billing row, ?BROWSEBILLING goes from "disabled" and ?BUTTON13 from "hidden" to
        // "enabled", and the other nine entries stay as delivered.
        auto expected = kDelivered;
        for (const QString& label : changed) expected[label] = "enabled";
        QCOMPARE(seen(f, customers), expected);
        QVERIFY(f.ini().contains("[Options]"));
        QVERIFY(f.ini().contains(key + "\n"));
        // The section that was there before must survive unchanged and stay in front of the new
        // one.
        QVERIFY(f.ini().startsWith("[__Dont_Touch_Me__]\nSectors=1\nSectors_1=a,b,c\n"));
        // A browse opened now starts with the same.
        QVERIFY(f.frame->start("BrwCust") != 0);
        ui::Window* second = nullptr;
        // Both browses have the same caption, so the first is passed as the one to leave out;
        // waitFor() could return it again.
        QTRY_VERIFY((second = f.window("Customers", customers)) != nullptr);
        QCOMPARE(seen(f, second), expected);
        // Switching off goes back to the delivered state, in both.
        f.choose({});
        QCOMPARE(seen(f, customers), kDelivered);
        QCOMPARE(seen(f, second), kDelivered);
        // Switching off writes a zero rather than dropping the key: "Billing=1" loses its last
        // character and becomes "Billing=0".
        QVERIFY(f.ini().contains(key.left(key.size() - 1) + "0\n"));
        QVERIFY(f.sink.messages().empty());
    }

    void aWindowOpenedFromAnItemSwitchedOffStaysOpen() {
        OptionsFrame f;
        f.choose({OfficeSwitch::Billing});
        QCOMPARE(f.state("?BROWSEBILLING"), QString("enabled"));
        f.frame->menuItem("?BROWSEBILLING")->trigger();
        QPointer<ui::Window> billing = f.waitFor("Browse the Work File");
        QVERIFY(billing);
        f.choose({});
        QCOMPARE(f.state("?BROWSEBILLING"), QString("disabled"));
        // Lets the event loop run, so a close or deletion queued by the switch would have happened
        // before the check.
        QTest::qWait(50);
        QVERIFY(billing && billing->isVisible());
    }

    void theReminderRunsTheCommandLineSaved() {
        OptionsFrame f;
        // Driven by hand because choose() sets check boxes only and leaves the command line alone.
        ui::Window* d = f.openOptions();
        QVERIFY(d);
        d->control<QCheckBox>("?REMINDER")->setChecked(true);
        d->control<QLineEdit>("?REMINDERCOMMAND")->setText("office-reminder --quiet");
        d->control<QPushButton>("?OK")->click();
        // Checked right after the click with no wait: the switch has to act within the click
        // itself.
        QCOMPARE(f.state("?BROWSEREMINDER"), QString("enabled"));
        f.frame->menuItem("?BROWSEREMINDER")->trigger();
        QCOMPARE(f.programs.commandLines(), std::vector<std::string>({"office-reminder --quiet"}));
        // It is this station's: in the user's own settings, not in the shared folder.
        QVERIFY(!f.ini().contains("office-reminder"));
        QVERIFY(f.ini().contains("Reminder=1\n"));
        // The next run reads it back; a blank command line is the delivered one.
        StationSettings next(f.stationPath());
        QVERIFY(next.load());
        QCOMPARE(next.reminderCommand(), std::string("office-reminder --quiet"));
        d = f.openOptions();
        QVERIFY(d);
        QCOMPARE(d->control<QLineEdit>("?REMINDERCOMMAND")->text(),
                 QString("office-reminder --quiet"));
        d->control<QLineEdit>("?REMINDERCOMMAND")->setText("  ");
        d->control<QPushButton>("?OK")->click();
        QCOMPARE(f.ctx.station->reminderCommand(), std::string(kDefaultReminderCommand));
        f.frame->menuItem("?BROWSEREMINDER")->trigger();
        QCOMPARE(f.programs.commandLines().back(), std::string(kDefaultReminderCommand));
    }

    // A korvan.INI that cannot be read is never written: OK says so and changes nothing.
    void aSaveThatFailsIsToldAndChangesNothing() {
        OptionsFrame f;
        // The path must be free, since bind() fails on a name that already exists.
        QFile::remove(f.iniPath());
        const std::string path = f.iniPath().toStdString();
        // A socket's name in the file system cannot be opened as a file, whatever rights the user
        // has; taking away read permission would not stop root.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Strictly less, to leave room for the terminating zero that the copy below takes along
        // with `size() + 1`.
        QVERIFY(path.size() < sizeof(addr.sun_path));
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

        ui::Window* d = f.openOptions();
        QVERIFY(d);
        d->control<QCheckBox>("?BILLING")->setChecked(true);
        d->control<QPushButton>("?OK")->click();
        ::close(fd);
        QCOMPARE(f.sink.messages().size(), size_t(1));
        QCOMPARE(f.sink.messages()[0].title, std::string("Options"));
        QCOMPARE(f.state("?BROWSEBILLING"), QString("disabled"));
        QVERIFY(!f.ctx.options.on(OfficeSwitch::Billing));
        QVERIFY(d->isVisible());  // the user may still cancel
        // Closing the descriptor leaves the socket's name in place, so a regular file here would
        // mean that the save had replaced it.
        QVERIFY(!QFileInfo(f.iniPath()).isFile());
        d->close();
    }

    // korvan.INI on a full disk: OK says why, and neither the shared file nor the
    // station's own changes.
    void aFullDiskKeepsBothFilesAndSaysSo() {
        vx::testing::SmallDisk disk;
        if (!disk.mounted()) QSKIP(disk.whyNot().c_str());
        const std::string text = "[__Dont_Touch_Me__]\nSectors=0\n[Options]\nReminder=1\n";
        QVERIFY(disk.put("korvan.INI", text));
        OptionsFrame f;
        // The constructor loaded a korvan.INI from its own directory; this swaps in the one on the
        // small disk, and the options are set again to match it. The station file stays in the
        // frame's directory, off the full disk.
        f.ctx.ini = std::make_unique<IniManager>(disk.path("korvan.INI"));
        QVERIFY(f.ctx.ini->load());
        f.ctx.options.set(f.ctx.ini->options());
        QVERIFY(f.ctx.station->saveReminderCommand("office-reminder"));
        // Filled last, after the setup has written what it needs there.
        disk.fill();

        ui::Window* d = f.openOptions();
        QVERIFY(d);
        // Both settings are changed, so a save that got only halfway would show in one of the two
        // files.
        d->control<QCheckBox>("?BILLING")->setChecked(true);
        d->control<QLineEdit>("?REMINDERCOMMAND")->setText("other-reminder");
        d->control<QPushButton>("?OK")->click();
        QCOMPARE(f.sink.messages().size(), size_t(1));
        const std::string told = f.sink.messages()[0].text;
        QVERIFY2(told.find("No space") != std::string::npos, told.c_str());
        QVERIFY(!f.ctx.options.on(OfficeSwitch::Billing));
        QVERIFY(d->isVisible());
        QFile ini(QString::fromStdString(disk.path("korvan.INI")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll().toStdString(), text);
        // Checked in memory and then through a fresh read: the station file could have been
        // written, so it must have been left alone because the shared save failed.
        QCOMPARE(f.ctx.station->reminderCommand(), std::string("office-reminder"));
        StationSettings again(f.stationPath());
        QVERIFY(again.load());
        QCOMPARE(again.reminderCommand(), std::string("office-reminder"));
        d->close();
    }

    void galleryPictures() {
        OptionsFrame f;
        ui::Window* d = f.openOptions();
        QVERIFY(d);
        d->control<QCheckBox>("?BILLING")->setChecked(true);
        d->control<QCheckBox>("?REMINDER")->setChecked(true);
        // An empty result counts as no picture written. The ticks are for the picture only; the
        // dialog is closed without OK.
        QVERIFY(!ui::writeGalleryImage(d, VX_GALLERY_DIR, "Options").isEmpty());
        d->close();

        f.choose({OfficeSwitch::Billing, OfficeSwitch::Transfer, OfficeSwitch::LeadImport,
                  OfficeSwitch::ContactReports, OfficeSwitch::Envelope, OfficeSwitch::Reminder});
        ui::Window* customers = f.customers();
        QVERIFY(customers);
        for (const char* label : {"?BUTTON13", "?BUTTON11"})
            QVERIFY(customers->control<QPushButton>(label)->isVisible());
        QVERIFY(!ui::writeGalleryImage(f.frame.get(), VX_GALLERY_DIR, "Main-AllOptions").isEmpty());
        // The Reports menu as it drops down.
        QAction* reports = f.menu("&Reports");
        QVERIFY(reports && reports->menu());
        // An open menu is a window of its own and not part of the frame's picture, so it is
        // dropped down and waited for until exposed before it is drawn.
        f.frame->menuBar()->setActiveAction(reports);
        QVERIFY(QTest::qWaitForWindowExposed(reports->menu()));
        QVERIFY(!ui::writeGalleryImage(reports->menu(), VX_GALLERY_DIR, "Main-AllOptions-Reports")
                     .isEmpty());
        reports->menu()->close();
    }
};

VX_QT_TEST(OptionsTest);

#include "options_test.moc"
