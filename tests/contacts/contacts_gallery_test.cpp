// Gallery pictures of the Customers browse and the contact selection with a few sample
// contacts.

#include <QImage>

#include "contacts/contact_selection.h"
#include "contacts/customer_browse.h"
#include "customer_browse_fixture.h"
#include "platform/ui/gallery.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::contacts;
using namespace vx::contacts::test;

namespace {
// Contact 3 has recall date 0, which stands for no date, so the pictures include a row without one
// next to dated rows.
std::vector<Contact> samples() {
    auto k = [](std::int64_t pid, const char* contact, const char* company, const char* cat,
                const char* sm, const char* phone, const char* state, runtime::DayNumber rc) {
        Contact c;
        c.pid = pid;
        // The sum is joined to the prefix in decimal, so contact 1 gets "A4001" and contact 4 gets
        // "A4004".
        c.sid = "A" + std::to_string(4000 + pid);
        c.contact = contact;
        c.company = company;
        c.leadcat = cat;
        c.user1 = sm;
        c.lastrep = "JD";
        c.tp1 = phone;
        c.state = state;
        c.rcdate = rc;
        return c;
    };
    return {
        k(1, "Dana Whitfield", "Whitfield Roofing", "HOT", "Marcus", "3125550187", "IL", 739010),
        k(2, "Luis Ortega", "Ortega & Sons", "Warm", "Marcus", "7735550142", "IL", 739020),
        k(3, "Priya Raman", "Raman Dental", "Referral", "Ellen", "6305550199", "IL", 0),
        k(4, "Tom Becker", "Becker Auto Body", "Cold", "Ellen", "8155550123", "WI", 739005)};
}
// Loads the picture back after writing it: an empty path or a file QImage cannot decode counts as
// failure, so a broken image does not pass for a written one.
bool written(ui::Window* w, const char* name) {
    const QString file = ui::writeGalleryImage(w, QStringLiteral(VX_GALLERY_DIR), name);
    return !file.isEmpty() && !QImage(file).isNull();
}
}  // namespace

class ContactsGalleryTest : public QObject {
    Q_OBJECT
private slots:
    void brwCustAndSelectContacts() {
        ContactFixture f;
        f.add(samples());
        ui::Window* browse = f.start(brwCust(f.env));
        QVERIFY(browse);
        QVERIFY(written(browse, "BrwCust"));
        // The browse is still open here; the selection runs on a logical thread of its own, and
        // start() puts ReqSelect on that thread before calling the procedure, which can then read
        // it.
        ui::Window* select = f.start(selectContacts(f.env), nullptr, ui::ReqSelect);
        QVERIFY(select);
        QVERIFY(written(select, "SelectContacts"));
    }
};
VX_QT_TEST(ContactsGalleryTest);

#include "contacts_gallery_test.moc"
