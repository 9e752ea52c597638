// The frame's "About" item and the product icon's two forms (painted and SVG).
#include "app/about.h"

#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>

#include "app/main_frame.h"
#include "app/product_icon.h"
#include "support/qt_test_registry.h"

using namespace vx;

namespace {

class AboutTest : public QObject {
    Q_OBJECT
private slots:
    // The version the frame shows is the one CMake's project states (the package's too),
    // and the About item opens its box without waiting for it.
    void aboutItemShowsTheProjectVersion() {
        QTemporaryDir dir;
        runtime::FixedClock clock{738000, 1};
        runtime::RecordingProgramRunner programs;
        runtime::ScriptedSink sink;
        app::AppContext ctx;
        ctx.services.clock = &clock;
        ctx.services.programs = &programs;
        ctx.services.sink = &sink;
        ctx.services.dataDirectory = dir.path().toStdString();
        ctx.errors.setSink(&sink);
        app::Frame frame(ctx);

        QCOMPARE(app::programVersion(), QStringLiteral(VX_EXPECTED_VERSION));
        auto* about = frame.menuBar()->findChild<QToolButton*>("?ABOUT");
        QVERIFY(about);
        QCOMPARE(frame.menuBar()->cornerWidget(Qt::TopRightCorner), about);
        QCOMPARE(about->toolTip(), QStringLiteral("Vendrix " VX_EXPECTED_VERSION));

        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QTest::mouseClick(about, Qt::LeftButton);
        // The click returned: the box is open, not waited for.
        QPointer<QMessageBox> box = frame.findChild<QMessageBox*>("About");
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QVERIFY(box->text().contains(QStringLiteral("Version " VX_EXPECTED_VERSION)));
        QVERIFY2(box->text().contains("Data folder: " + QDir::toNativeSeparators(dir.path())),
                 qPrintable(box->text()));
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!box);  // deleted on close
    }

    // The package's SVG is the frame's drawing: same colours, same corner and stroke, the
    // "V" through the same points, scaled to its 256-unit square.
    void svgIconIsThePaintedDrawing() {
        QXmlStreamReader xml(app::drawnIconSvg());
        QMap<QString, QXmlStreamAttributes> shapes;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement)
                shapes[xml.name().toString()] = xml.attributes();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(shapes["svg"].value("viewBox").toString(), QString("0 0 256 256"));

        const QImage painted = app::drawnIcon(256);
        // Inside the square, away from the V: the square's colour.
        QCOMPARE(painted.pixelColor(128, 20).name(), shapes["rect"].value("fill").toString());
        QVERIFY(qAbs(shapes["rect"].value("rx").toDouble() - 256 / 6.0) < 1e-3);
        // On the V's bottom vertex: the stroke's colour; the corners stay transparent.
        QCOMPARE(painted.pixelColor(128, 190).name(),
                 shapes["polyline"].value("stroke").toString());
        QCOMPARE(painted.pixelColor(0, 0).alpha(), 0);
        QVERIFY(qAbs(shapes["polyline"].value("stroke-width").toDouble() - 256 / 7.0) < 1e-3);
        QCOMPARE(shapes["polyline"].value("points").toString(), QString("64,64 128,192 192,64"));
        for (int size : {16, 48, 256}) QCOMPARE(app::drawnIcon(size).size(), QSize(size, size));
    }
};

}  // namespace

VX_QT_TEST(AboutTest);
#include "about_test.moc"
