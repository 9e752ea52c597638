// The station's backups in the real frame: the settings in the Options dialog (kept in the
// station's own file, a number that is not one refused), Utilities > "Back Up Now" telling
// what it took or why it could not, and the daily set at the first start after its hour.

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "app/backup_actions.h"
#include "app/real_frame.h"
#include "app/station_settings.h"
#include "data/backups.h"
#include "platform/ui/gallery.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::app;

namespace {

struct BackupFrame : test::RealFrame {
    QTemporaryDir backups;
    explicit BackupFrame(const BackupSettings& settings = {}, bool open = true)
        : RealFrame([&settings](RealFrame& f) {
              f.addContacts(4);
              f.ctx.station = std::make_unique<StationSettings>(
                  f.dir.filePath("config/vendrix/station.ini").toStdString());
              f.ctx.station->load();
              if (!(settings == BackupSettings{})) QVERIFY(f.ctx.station->saveBackup(settings));
          }) {
        if (open) frame->open();
    }
    std::vector<data::BackupSet> sets(const std::string& folder) {
        return data::Backups(*ctx.data, folder).list();
    }
};

}  // namespace

class FrameBackupTest : public QObject {
    Q_OBJECT
private slots:
    void theOptionsKeepThisStationsBackupSettings() {
        BackupFrame f;
        f.frame->menuItem("?OPTIONS")->trigger();
        ui::Window* d = f.waitFor("Options");
        QVERIFY(d);
        QCOMPARE(d->control<QLineEdit>("?BACKUPHOUR")->text(), QString("12"));  // as delivered
        d->control<QCheckBox>("?BACKUPDAILY")->setChecked(true);
        d->control<QLineEdit>("?BACKUPHOUR")->setText("25");
        d->control<QLineEdit>("?BACKUPFOLDER")->setText(f.backups.path());
        d->control<QPushButton>("?OK")->click();
        QCOMPARE(f.sink.messages().size(), size_t(1));  // refused: the hour is no hour
        QVERIFY(d->isVisible());
        QVERIFY(!f.ctx.station->backup().daily);
        d->control<QLineEdit>("?BACKUPHOUR")->setText("7");
        d->control<QLineEdit>("?BACKUPKEEP")->setText("3");
        d->control<QPushButton>("?OK")->click();
        QTRY_VERIFY(!d->isVisible());
        StationSettings next(f.ctx.station->path());
        QVERIFY(next.load());
        QCOMPARE(next.backup(), (BackupSettings{true, 7, f.backups.path().toStdString(), 3}));
        QVERIFY(!QFile(f.dir.filePath("korvan.INI")).exists() ||
                !QFile(f.dir.filePath("korvan.INI")).readAll().contains("Backup"));
    }

    void backUpNowTellsWhatItTookOrWhy() {
        BackupFrame f;
        f.frame->menuItem("?UTILITIESBACKUPNOW")->trigger();  // no folder yet
        QCOMPARE(f.sink.messages().back().title, std::string("Backup Not Taken"));

        const std::string folder = f.backups.path().toStdString();
        QVERIFY(f.ctx.station->saveBackup({false, 12, folder, 2}));
        // Taken in the background: the frame goes on meanwhile, and a second one waits.
        f.frame->menuItem("?UTILITIESBACKUPNOW")->trigger();
        QVERIFY(f.frame->backups().running());
        f.frame->menuItem("?UTILITIESBACKUPNOW")->trigger();
        QCOMPARE(f.sink.messages().back().text, std::string("A backup is being taken already."));
        QTRY_COMPARE(f.sink.messages().back().title, std::string("Backup Taken"));
        QVERIFY(f.sink.messages().back().text.find("Contacts: 4 records") != std::string::npos);
        QCOMPARE(f.sets(folder).size(), size_t(1));

        QVERIFY(f.ctx.station->saveBackup({false, 12, folder + "/gone", 2}));
        f.frame->menuItem("?UTILITIESBACKUPNOW")->trigger();
        QTRY_COMPARE(f.sink.messages().back().title, std::string("Backup Failed"));
        QVERIFY(f.sink.messages().back().text.find("does not exist") != std::string::npos);
        QCOMPARE(f.sets(folder).size(), size_t(1));
    }

    // The fixed clock stands at midnight of its day: hour 0 is past, and a set taken since
    // (every real set is later than that day) makes the next start take none.
    void theDailySetIsTakenOnceAfterItsHour() {
        QTemporaryDir folder;
        const std::string path = folder.path().toStdString();
        {
            BackupFrame off({false, 0, path, 5});
            QTest::qWait(300);
            QVERIFY(off.sets(path).empty());
        }
        {
            BackupFrame due({true, 0, path, 5});
            QTRY_COMPARE(due.sets(path).size(), size_t(1));
            QTRY_VERIFY(!due.frame->backups().running());
            QVERIFY(due.sink.messages().empty());  // a set taken says nothing
        }
        {
            BackupFrame again({true, 0, path, 5});
            QTest::qWait(300);
            QCOMPARE(again.sets(path).size(), size_t(1));
        }
        QVERIFY(!data::Backups::dailyDue({}, QDateTime(QDate(2027, 1, 4), QTime(6, 59)), 7));
        QVERIFY(data::Backups::dailyDue({}, QDateTime(QDate(2027, 1, 4), QTime(7, 0)), 7));
    }

    void restoreListsTheSetsAndPutsTheChosenBack() {
        BackupFrame f;
        const std::string folder = f.backups.path().toStdString();
        QVERIFY(f.ctx.station->saveBackup({false, 12, folder, 0}));
        QVERIFY(backUpNow(f.ctx));
        auto& c = f.ctx.data->contacts();  // two more since
        c.rm.open();
        for (std::int64_t pid : {5, 6}) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, pid);
            QCOMPARE(c.fm.insert(), data::Outcome::Ok);
        }
        c.rm.close();
        f.frame->menuItem("?UTILITIESRESTORE")->trigger();
        ui::Window* w = f.waitFor("Restore a Backup");
        QVERIFY(w);
        auto* list = w->control<QTableView>("?SETS");
        QCOMPARE(list->model()->rowCount(), 1);
        QVERIFY(list->model()->index(0, 2).data().toString().contains("Contacts 4"));
        QVERIFY(!ui::writeGalleryImage(w, VX_GALLERY_DIR, "Restore").isEmpty());
        f.sink.script({runtime::Answer::No});
        w->control<QPushButton>("?RESTORE")->click();
        QCOMPARE(f.stored().size(), size_t(6));
        // A window on the files keeps them from being replaced under it.
        // (The first menu choice closed the splash, which went on to the Customers browse.)
        ui::Window* customers = f.waitFor("Customers");
        QVERIFY(customers);
        {
            f.sink.script({runtime::Answer::Yes});
            w->control<QPushButton>("?RESTORE")->click();
            QCOMPARE(f.sink.messages().back().title, std::string("Restore Refused"));
            QCOMPARE(f.stored().size(), size_t(6));
            customers->close();
            QTRY_VERIFY(!f.window("Customers"));
        }
        f.sink.script({runtime::Answer::Yes});
        w->control<QPushButton>("?RESTORE")->click();
        QCOMPARE(f.sink.messages().back().title, std::string("Backup Restored"));
        QCOMPARE(f.stored().size(), size_t(4));
        QCOMPARE(list->model()->rowCount(), 2);  // and the files as they were, newest
        QVERIFY(list->model()->index(0, 2).data().toString().contains("Contacts 6"));
    }
};
VX_QT_TEST(FrameBackupTest);

#include "frame_backup_test.moc"
