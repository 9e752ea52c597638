// Gallery pictures of the customer form, both tabs, with a sample contact.

#include <QImage>
#include <QTabWidget>

#include "contacts/customer_form.h"
#include "customer_browse_fixture.h"
#include "platform/ui/gallery.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::contacts::test;

// Renders the customer form to image files twice, first as it opens and then with its second tab
// selected. Four categories and one contact are stored first, and further contact fields are set
// only in the buffer. The form is then started on that buffer with a change request, so the fetch
// and the field settings must come before the start.
class UpdCustomerGalleryTest : public QObject {
    Q_OBJECT
private slots:
    void bothTabs() {
        ContactFixture f;
        f.add({{1042, "S-77", "Dana Whitfield", "Harbor Supply Co", "Warm", "Mike", "JT",
                "5035550142", "OR"}});
        auto& cat = f.files->cat();
        cat.rm.open();
        for (const char* d : {"Cold", "Warm", "HOT", "Referral"}) {
            cat.buffer.clear();
            cat.buffer.setText(data::cat::DESC, d);
            QCOMPARE(cat.fm.insert(), data::Outcome::Ok);
        }
        cat.rm.close();
        auto& c = f.files->contacts();
        c.rm.open();
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, 1042);
        QCOMPARE(c.fm.fetch(data::con::KeyPID), data::Outcome::Ok);
        c.buffer.setText(data::con::AD1, "118 Pier Road");
        c.buffer.setText(data::con::CITY, "Portland");
        c.buffer.setText(data::con::ZIP, "97201");
        c.buffer.setText(data::con::EMAIL, "dana@harbor.example");
        // Both dates are counted from the fixture's clock, three days back and seven ahead of its
        // today.
        c.buffer.setDate(data::con::LCL, f.clock.today() - 3);
        c.buffer.setDate(data::con::RCDATE, f.clock.today() + 7);
        c.buffer.setMemo(data::con::REMARKS,
                         "Prefers calls before noon.\nAsked for the spring price list.");
        c.rm.close();

        int t = 0;
        ui::Window* form = f.start(contacts::updCustomer(f.env), &t, ui::ReqChange);
        QVERIFY(form);
        const QString folder = QStringLiteral(VX_GALLERY_DIR);
        const QString general = ui::writeGalleryImage(form, folder, "UpdCustomer");
        QVERIFY(!general.isEmpty());
        // The image is measured in device pixels: a 600 by 400 window at ratio 2 has to give 1200
        // by 800.
        QCOMPARE(QImage(general).size(), form->size() * form->devicePixelRatio());
        form->control<QTabWidget>("?CURRENTTAB")->setCurrentIndex(1);
        const QString notes = ui::writeGalleryImage(form, folder, "UpdCustomer_Notes");
        QVERIFY(!QImage(notes).isNull());
    }
};
VX_QT_TEST(UpdCustomerGalleryTest);

#include "customer_form_gallery_test.moc"
