// A working day in the real frame with every office switch on, driven by keys and mouse
// through the active window: a file chosen in a print dialog is for that print only, a
// window's own Alt letters win over the frame's menus, one Options dialog at a time and
// Escape as Cancel, an export in the format its name says, a waiting browse clicked hands
// the front back to its form, and long message boxes centred on their window.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/open_frame.h"
#include "platform/print/report_preview.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window_host.h"
#include "support/qt_test_registry.h"

using namespace vx;
using vx::test::listOf;
using vx::test::OpenFrame;
using vx::test::press;
using vx::test::RealFrame;

namespace {

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

template <class W>
W* visibleChildWindow(RealFrame& h) {
    for (QMdiSubWindow* s : h.frame->mdiArea()->subWindowList())
        if (auto* w = qobject_cast<W*>(s->widget()); w && w->isVisible()) return w;
    return nullptr;
}

// The Customers browse opened from the Browse menu (the run's first choice closes the one
// the splash went on to).
ui::Window* openCustomers(RealFrame& h) {
    h.frame->menuItem("?BROWSECONTACTS")->trigger();
    ui::Window* w = h.waitFor("Customers");
    if (w) listOf(w)->setFocus();
    return w;
}

}  // namespace

class FrameDayTest : public QObject {
    Q_OBJECT
private slots:
    // A report printed from its preview into a file of the dialog's choosing leaves the
    // shared printer as Print Setup left it: the envelope printed next goes there, never
    // over the report's file.
    void aFileChosenForOnePrintIsNotTheNextReportsPrinter() {
        OpenFrame h(3, true);
        QVERIFY(h.customers);
        QPrinter& shared = h.frame->printer();
        const QString setUp = h.dir.filePath("setup.pdf");  // as Print Setup chose it
        shared.setOutputFormat(QPrinter::PdfFormat);
        shared.setOutputFileName(setUp);

        h.frame->menuItem("?PRINTCON:KEYPID")->trigger();
        print::ReportPreview* preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = visibleChildWindow<print::ReportPreview>(h)) != nullptr,
                                 10000);
        preview->askAndPrint();
        QPrintDialog* dialog = preview->printDialog();
        QVERIFY(dialog);
        const QString chosen = h.dir.filePath("X.pdf");
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(chosen);
        dialog->done(QDialog::Accepted);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleChildWindow<print::ReportPreview>(h), 10000);
        const QByteArray report = contentsOf(chosen);
        QVERIFY(report.startsWith("%PDF"));
        QCOMPARE(shared.outputFileName(), setUp);
        QVERIFY(!QFile::exists(setUp));

        ui::Window* customers = openCustomers(h);
        QVERIFY(customers);
        auto* envelope = customers->control<QPushButton>("?BUTTON11");
        QVERIFY(envelope && envelope->isVisible());
        QTest::mouseClick(envelope, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(contentsOf(setUp).startsWith("%PDF"), 10000);
        QCOMPARE(contentsOf(chosen), report);
        QCOMPARE(shared.outputFileName(), setUp);
    }
};
VX_QT_TEST(FrameDayTest);

#include "frame_day_test.moc"
