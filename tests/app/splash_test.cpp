// The splash and the opening sequence.
#include "app/splash.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_frame.h"
#include "app/station_settings.h"
#include "patterns/office_options.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window_host.h"
#include "support/qt_test_registry.h"

using namespace vx;

namespace {

class ZelkTest : public QObject {
    Q_OBJECT

    struct Run {
        runtime::RecordingProgramRunner programs;
        ui::WindowBuilder builder;
        ui::TopLevelWindowHost host;
        // Built on `host`, so it must stay declared after it: members are made in this order and
        // destroyed in reverse.
        ui::ThreadManager threads{host};
        // Clears itself when the widget is destroyed, so a case can see that the browse has gone
        // as well as that it came.
        QPointer<QWidget> browse;
        int browseThread = 0;
        int thread = 0;

        explicit Run(
            int ms, QString resources = {},
            std::function<std::string()> command =
                [] { return std::string(app::kDefaultReminderCommand); })
            : builder(std::move(resources)) {
            app::ZelkEnv env{programs, builder, [this](ui::Call& c) {
                                 browseThread = c.thread().id();
                                 browse = new QWidget;
                                 browse->setObjectName("BrwCust");
                                 c.open(browse);
                             }};
            env.milliseconds = ms;
            env.reminderCommand = std::move(command);
            thread = threads.start(app::zelk(env));
        }
        ~Run() {
            // What a test leaves open (the splash, the browse) goes with its run.
            for (int id : threads.threadIds())
                if (ui::LogicalThread* t = threads.thread(id)) {
                    auto windows = t->windows();
                    for (auto it = windows.rbegin(); it != windows.rend(); ++it) delete *it;
                }
            QApplication::processEvents();
        }
        QWidget* splash() const {
            auto* t = threads.thread(thread);
            return t && !t->windows().empty() ? t->windows().front() : nullptr;
        }
    };

private slots:
    // No picture file beside the program or in the working directory: the image is the
    // program's own drawn icon, the one the windows fall back to, not an empty box.
    void theImageFallsBackToTheDrawnIcon() {
        QTemporaryDir empty;
        const QString was = QDir::currentPath();
        QVERIFY(QDir::setCurrent(empty.path()));
        Run r(60000, empty.path());
        // Put back before the first check: a failing QVERIFY returns at once and would leave later
        // cases in a directory about to be deleted.
        QDir::setCurrent(was);
        QVERIFY(r.splash());
        auto* image = r.splash()->findChild<QLabel*>("?IMAGE1");
        QVERIFY(image);
        QVERIFY(!image->pixmap().isNull());
        QCOMPARE(image->pixmap().toImage(),
                 app::productIcon(empty.path()).pixmap(64, 64).toImage());
        delete r.splash();  // ends its call before the run goes
        QTRY_VERIFY(!r.threads.thread(r.thread));
    }

    void timerStartsTheReminderThenTheBrowseOnTheSameThread() {
        Run r(50);
        QVERIFY(r.splash());
        QCOMPARE(r.splash()->objectName(), QString("Zelk"));
        QVERIFY(!r.browse);
        QTRY_VERIFY(r.browse);
        QCOMPARE(r.programs.commandLines(), std::vector<std::string>{app::kDefaultReminderCommand});
        QCOMPARE(r.browseThread, r.thread);
        // The splash stays, inactive, behind the browse until the browse closes.
        QVERIFY(r.splash());
        QVERIFY(!r.splash()->isEnabled());
        r.browse->close();
        QTRY_VERIFY(!r.threads.thread(r.thread));
        QCOMPARE(r.programs.commandLines().size(), size_t(1));
    }

    void rightClickClosesItAtOnce() {
        Run r(60000);
        QWidget* s = r.splash();
        QVERIFY(s);
        QTest::mouseClick(s, Qt::RightButton);
        QTRY_VERIFY(r.browse);
        QCOMPARE(r.programs.commandLines().size(), size_t(1));
    }

    // The middle button is none of its alert keys: the splash stays until a left click.
    void aMiddleClickLeavesItUpAndALeftClickClosesIt() {
        Run r(60000);
        QWidget* s = r.splash();
        QVERIFY(s);
        QTest::mouseClick(s, Qt::MiddleButton);
        QTest::qWait(100);
        QVERIFY(!r.browse);
        QVERIFY(r.programs.commandLines().empty());
        QTest::mouseClick(s, Qt::LeftButton);
        QTRY_VERIFY(r.browse);
    }

    void doubleClickClosesItToo() {
        Run r(60000);
        QTest::mouseDClick(r.splash(), Qt::LeftButton);
        QTRY_VERIFY(r.browse);
    }

    void aPostedCloseReachesTheSplashFirstAndThenTheBrowse() {
        Run r(60000);
        r.threads.postClose(r.thread);  // the frame's first menu choice, splash still up
        // This wait matters: posted any sooner, the second close could still find the splash on
        // top.
        QTRY_VERIFY(r.browse);
        r.threads.postClose(r.thread);  // reaches the browse now on top of that thread
        QTRY_VERIFY(!r.browse);
        QTRY_VERIFY(!r.threads.thread(r.thread));
    }

    void switchingToAnotherWindowClosesIt() {
        Run r(60000);
        QWidget* s = r.splash();
        // The splash has to be active first, or `other` would take no activation away from it.
        s->activateWindow();
        QTRY_VERIFY(s->isActiveWindow());
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(r.browse);
    }

    void closingEverythingEndsTheSplashWithoutTheSequence() {
        Run r(60000);
        bool done = false;
        // `done` turns true only if the callback reports that everything closed.
        r.threads.closeAll([&](bool all) { done = all; });
        QTRY_VERIFY(done);
        QVERIFY(!r.browse);
        QVERIFY(r.programs.commandLines().empty());
    }

    void theReminderIsTheCommandLineInForceWhenTheSequenceStarts() {
        std::string command = "first";
        Run r(50, {}, [&command] { return command; });
        command = "office-reminder --due";  // the options changed while the splash was up
        QTRY_VERIFY(r.browse);
        QCOMPARE(r.programs.commandLines(), std::vector<std::string>{"office-reminder --due"});
        r.browse->close();
        QTRY_VERIFY(!r.threads.thread(r.thread));
    }

    // The reminder switched off gives no command line: the browse opens, nothing runs.
    void aReminderSwitchedOffRunsNothing() {
        Run r(10, {}, [] { return std::string(); });
        QTRY_VERIFY(r.browse);
        QVERIFY(r.programs.commandLines().empty());
        r.browse->close();
        QTRY_VERIFY(!r.threads.thread(r.thread));
    }

    void aMissingReminderProgramChangesNothing() {
        Run r(10);
        // Set after the start but still in time: the timer fires from the event loop, which this
        // case first runs in the wait below.
        r.programs.setAnswer(false);
        QTRY_VERIFY(r.browse);
    }
};

}  // namespace

VX_QT_TEST(ZelkTest);
#include "splash_test.moc"
