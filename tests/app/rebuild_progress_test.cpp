// The progress window of a search index built again as its file opens: shown past
// kRebuildProgressFrom records, with a Cancel that stops the build between two of its
// steps. The file is then used as it is, its search says the index is not ready (rather
// than answer from half an index), and the next opening builds the index whole.
#include "app/rebuild_progress.h"

#include <sqlite3.h>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "data/field_ids.h"
#include "platform/runtime/error_manager.h"
#include "platform/storage/database.h"
#include "platform/ui/window.h"
#include "support/qt_test_registry.h"

using namespace vx;

namespace {

class RebuildProgressTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    runtime::ScriptedSink m_sink;
    runtime::ErrorManager m_errors{&m_sink};

    std::unique_ptr<data::DataFiles> station() {
        return std::make_unique<data::DataFiles>(
            storage::openSqliteDatabase(m_dir.path().toStdString()), m_errors);
    }
    static storage::Error find(data::DataFiles& files, const char* word, size_t& found) {
        storage::SearchQuery q;
        q.words = {word};
        std::vector<storage::Position> hits;
        storage::Error e = files.contacts().fm.file()->search(q, hits);
        found = hits.size();
        return e;
    }

private slots:
    void cancelLeavesTheSearchNotReadyUntilTheNextOpening() {
        {
            auto files = station();
            auto& c = files->contacts();
            c.rm.open();
            QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
            storage::Transaction tx(files->database(), {c.fm.file()}, std::chrono::seconds(60));
            for (std::int64_t pid = 1; pid <= app::kRebuildProgressFrom + 1000; ++pid) {
                c.buffer.clear();
                c.buffer.setNumber(data::con::PID, pid);
                c.buffer.setText(data::con::COMPANY, "Company " + std::to_string(pid));
                QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
            }
            QVERIFY(tx.commit().ok());
            c.rm.close();
        }
        // Another tool's change: the next opening finds the index stale.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open((m_dir.path() + "/CONTACTS.TPS").toUtf8().constData(), &db),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "UPDATE Contacts SET COMPANY = 'Zeta' WHERE PID = 7", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);

        auto files = station();
        ui::WindowBuilder builder;
        app::showRebuildProgress(*files, builder);
        int shown = 0;
        QTimer user;  // the user, pressing Cancel once the window is up
        user.setInterval(1);
        connect(&user, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<ui::Window*>(w);
                auto* cancel = window ? window->control<QPushButton>("?PROGRESS:CANCEL") : nullptr;
                if (!cancel || !window->isVisible()) continue;
                ++shown;
                QVERIFY(cancel->isEnabled());
                QCOMPARE(window->windowModality(), Qt::ApplicationModal);
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        });
        user.start();
        auto& c = files->contacts();
        c.rm.open();
        QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
        user.stop();
        QCOMPARE(shown, 1);  // taken down at the click
        QVERIFY(m_sink.messages().empty());
        size_t found = 0;
        const storage::Error e = find(*files, "company", found);
        QCOMPARE(e.code, int(storage::SearchMustBeRebuilt));
        QVERIFY2(e.detail.find("not ready") != std::string::npos, e.detail.c_str());
        c.rm.close();
        files.reset();

        auto again = station();
        again->contacts().rm.open();
        QCOMPARE(again->contacts().fm.ensureOpen(), data::Outcome::Ok);
        QVERIFY(find(*again, "zeta", found).ok());
        QCOMPARE(found, size_t(1));
        again->contacts().rm.close();
    }
};

}  // namespace

VX_QT_TEST(RebuildProgressTest);

#include "rebuild_progress_test.moc"
