// Gallery pictures of the category windows with a few sample categories.

#include <QImage>

#include "category_fixture.h"
#include "platform/ui/gallery.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::categories::test;

// Typing in the browse's list and pressing Return has to bring up the form on the browse's own
// thread, so the thread id kept from startBrowse() is what finds it.
class CategoryGalleryTest : public QObject {
    Q_OBJECT
private slots:
    void brwCatAndUpdateCat() {
        CategoryFixture f;
        f.add({"Cold", "HOT", "Hide", "Referral", "Warm"});
        int t = 0;
        ui::Window* browse = f.startBrowse(&t);
        QVERIFY(browse);
        const QString folder = QStringLiteral(VX_GALLERY_DIR);
        const QString brw = ui::writeGalleryImage(browse, folder, "BrwCat");
        QVERIFY(!brw.isEmpty());
        // A returned path alone proves little; loading the picture again shows that it was written
        // and can be decoded.
        QVERIFY(!QImage(brw).isNull());

        QTest::keyClicks(listOf(browse), "h");
        QTest::keyClick(listOf(browse), Qt::Key_Return);
        ui::Window* form = f.top(t);
        QVERIFY(form && form != browse);
        const QString upd = ui::writeGalleryImage(form, folder, "UpdateCat");
        QVERIFY(!upd.isEmpty());
        QImage image(upd);
        QVERIFY(!image.isNull());
        // The picture is measured in device pixels and the widget in logical ones: at a ratio of
        // 2, a 300 by 200 form gives 600 by 400.
        QCOMPARE(image.size(), form->size() * form->devicePixelRatio());
    }
};
VX_QT_TEST(CategoryGalleryTest);

#include "category_gallery_test.moc"
