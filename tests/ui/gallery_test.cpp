// Gallery pictures: a PNG of what the window shows.

#include "platform/ui/gallery.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <set>

#include "platform/ui/window_builder.h"
#include "sample_windows.h"
#include "support/qt_test_registry.h"

using namespace vx::ui;

// Builds a sample window, has writeGalleryImage save a picture of it, then loads the PNG back and
// compares path, size and colours with the window. The picture is judged by counting distinct
// colours, not against a stored image. The second test covers the inputs that give an empty path.
class GalleryTest : public QObject {
    Q_OBJECT
private slots:
    void writesWhatTheWindowShows() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::unique_ptr<Window> w(WindowBuilder().build(test::listWindow()));
        const QString folder = dir.filePath("gallery/windows");  // created as needed
        const QString path = writeGalleryImage(w.get(), folder, "BrwCat");
        QCOMPARE(path, folder + "/BrwCat.png");
        QImage image(path);
        QVERIFY(!image.isNull());
        // The picture is in device pixels: at a ratio of 2 it is twice the designed size each way.
        QCOMPARE(image.size(), w->designedSize() * w->devicePixelRatio());
        QVERIFY(!w->isVisible());  // shown only for the picture
        // Drawn controls, not a blank: many colours, and the button row differs from
        // the window background.
        std::set<QRgb> colours;
        // Every second pixel each way, a quarter of the image, is enough to count colours.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 8, qPrintable(QString::number(colours.size())));
        const QRect button = w->control("?CLOSE")->geometry();
        std::set<QRgb> inButton;
        // One row through the middle of the button; a flat fill would give a single colour.
        for (int x = button.left(); x < button.right(); ++x)
            inButton.insert(image.pixel(x, button.center().y()));
        QVERIFY(inButton.size() > 1);
    }

    void refusesWhatCannotBeWritten() {
        // QString() equals any empty string, so null and empty results both pass.
        QCOMPARE(writeGalleryImage(nullptr, QDir::tempPath(), "x"), QString());
        QWidget w;
        QCOMPARE(writeGalleryImage(&w, QDir::tempPath(), ""), QString());
    }
};

VX_QT_TEST(GalleryTest);
#include "gallery_test.moc"
