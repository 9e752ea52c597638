// A working day in the real frame with every office switch on, driven by keys and mouse
// through the active window: a file chosen in a print dialog is for that print only, a
// window's own Alt letters win over the frame's menus, one Options dialog at a time and
// Escape as Cancel, an export in the format its name says, a waiting browse clicked hands
// the front back to its form, and long message boxes centred on their window.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/open_frame.h"
#include "app/options_window.h"
#include "billing/work_browse_window.h"
#include "billing/work_form_window.h"
#include "categories/category_browse_window.h"
#include "categories/category_form_window.h"
#include "contacts/call_list_window.h"
#include "contacts/contact_find_window.h"
#include "contacts/contact_selection_window.h"
#include "contacts/customer_browse_window.h"
#include "contacts/customer_form_window.h"
#include "contacts/merge_window.h"
#include "exchange/exchange_windows.h"
#include "issues/issue_browse_window.h"
#include "issues/issue_form_window.h"
#include "platform/print/print_setup_dialog.h"
#include "platform/print/report_preview.h"
#include "platform/ui/file_choice.h"
#include "platform/ui/message_box_sink.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window_host.h"
#include "support/file_dialog_keys.h"
#include "support/qt_test_registry.h"
#include "transfer/accounting_contact_browse_window.h"
#include "transfer/accounting_contact_form_window.h"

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
ui::Window* openCustomers(OpenFrame& h) {
    h.frame->menuItem("?BROWSECONTACTS")->trigger();
    if (!QTest::qWaitFor([&h] { return !h.frame->threads().thread(h.thread); }, 3000))
        return nullptr;
    ui::Window* w = h.waitFor("Customers");
    if (w) listOf(w)->setFocus();
    return w;
}

// Fills in the file dialog the window opened, as a user types a name and presses Save.
bool answerFileDialog(const QString& path) {
    QFileDialog* d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = ui::findOpenFileDialog()) != nullptr; }, 3000))
        return false;
    d->selectFile(path);
    static_cast<QDialog*>(d)->accept();
    return QTest::qWaitFor([] { return ui::findOpenFileDialog() == nullptr; }, 3000);
}

// The Alt letter of a control's text, as the keyboard's shortcut map sees it.
QKeySequence altLetter(const QString& text) { return QKeySequence::mnemonic(text); }

// The visible menus of the bar that answer `key`.
QStringList barMenusFor(RealFrame& h, const QKeySequence& key) {
    QStringList out;
    for (QAction* a : h.frame->menuBar()->actions())
        if (a->isVisible() && !key.isEmpty() && altLetter(a->text()) == key) out << a->text();
    return out;
}

// No menu dropped down and none highlighted: the key went to the window.
bool noMenuOpen(RealFrame& h) {
    return !QApplication::activePopupWidget() && !h.frame->menuBar()->activeAction();
}

}  // namespace

class FrameDayTest : public QObject {
    Q_OBJECT
private slots:
    // Print Setup set to a PDF file names no file. A report printed from its preview into
    // X.pdf, chosen in its print dialog, leaves the shared printer as it was; the envelope
    // printed next asks for its own file and goes there, never over X.pdf.
    void aFileChosenForOnePrintIsNotTheNextReportsPrinter() {
        OpenFrame h(3, true);
        QVERIFY(h.customers);
        QPrinter& shared = h.frame->printer();
        h.frame->menuItem("?PRINTSETUP")->trigger();
        print::PrintSetupDialog* setup = nullptr;
        QTRY_VERIFY((setup = h.frame->findChild<print::PrintSetupDialog*>()) && setup->isVisible());
        QPointer<print::PrintSetupDialog> setupGuard(setup);
        setup->printerBox()->setFocus();
        QTest::keyClick(setup->printerBox(), Qt::Key_End);  // "Print to File (PDF)"
        QCOMPARE(setup->printerBox()->currentData().toString(), QString());
        QTest::keyClick(setup->printerBox(), Qt::Key_Return);  // OK
        QTRY_VERIFY(setupGuard.isNull());
        QCOMPARE(shared.outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(shared.outputFileName(), QString());

        h.frame->menuItem("?PRINTCON:KEYPID")->trigger();
        print::ReportPreview* preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = visibleChildWindow<print::ReportPreview>(h)) != nullptr,
                                 10000);
        preview->askAndPrint();
        QPrintDialog* dialog = preview->printDialog();
        QVERIFY(dialog);
        // It proposes a file of the user's own, not one in the shared folder.
        const QString offered = dialog->printer()->outputFileName();
        QVERIFY2(offered.endsWith("/Report.pdf") && !offered.startsWith(h.dir.path()),
                 qPrintable(offered));
        const QString chosen = h.dir.filePath("X.pdf");
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(chosen);
        dialog->done(QDialog::Accepted);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleChildWindow<print::ReportPreview>(h), 10000);
        const QByteArray report = contentsOf(chosen);
        QVERIFY(report.startsWith("%PDF"));
        QCOMPARE(shared.outputFileName(), QString());

        ui::Window* customers = openCustomers(h);
        QVERIFY(customers);
        auto* envelope = customers->control<QPushButton>("?BUTTON11");
        QVERIFY(envelope && envelope->isVisible());
        QTest::mouseClick(envelope, Qt::LeftButton);
        const QString own = h.dir.filePath("envelope.pdf");
        QString proposed;
        QVERIFY(vx::test::typeIntoFileDialog(own, &proposed));
        QVERIFY2(proposed.startsWith("Envelope "), qPrintable(proposed));
        QTRY_VERIFY_WITH_TIMEOUT(contentsOf(own).startsWith("%PDF"), 10000);
        QCOMPARE(contentsOf(chosen), report);
        QCOMPARE(shared.outputFileName(), QString());
    }

    // Every window the program opens in the frame, with every switch on: while a control
    // of it has the focus, no visible menu of the bar answers one of its letters.
    void everyWindowsLettersWinOverTheMenus() {
        OpenFrame h(3, true);
        QVERIFY(h.customers);
        for (const ui::WindowDefinition& def :
             {contacts::brwCustWindow(), contacts::updCustomerWindow(), contacts::callListWindow(),
              contacts::selectContactsWindow(), issues::brwIssueWindow(),
              issues::updateIssueWindow(), billing::brwWrkWindow(), billing::updateWorkWindow(),
              categories::brwCatDefinition(), categories::updateCatDefinition(),
              transfer::brwTLCustWindow(), transfer::updateTLContWindow(),
              exchange::importFileWindow(), exchange::exportFileWindow(), app::optionsWindow(),
              contacts::findContactWindow(), contacts::mergeContactsWindow(),
              contacts::undoMergeWindow()}) {
            ui::Window* w = ui::WindowBuilder().build(def);
            h.frame->host().show(w);
            QWidget* first = w->nextInFocusChain();
            while (first != w && !(first->focusPolicy() & Qt::TabFocus))
                first = first->nextInFocusChain();
            first->setFocus();
            QTRY_VERIFY(w->isAncestorOf(QApplication::focusWidget()));
            for (QWidget* c : w->findChildren<QWidget*>()) {
                QString text;
                if (auto* b = qobject_cast<QAbstractButton*>(c)) text = b->text();
                if (auto* l = qobject_cast<QLabel*>(c)) text = l->text();
                const QStringList menus = barMenusFor(h, altLetter(text));
                QVERIFY2(menus.isEmpty(),
                         qPrintable(def.name + ": " + text + " against " + menus.join(", ")));
            }
            h.frame->host().close(w);
        }
        // With no child window in the way the menus have their letters again.
        h.frame->menuBar()->setFocus();
        QTRY_COMPARE(barMenusFor(h, QKeySequence(Qt::ALT | Qt::Key_B)), QStringList{"&Browse"});
    }

    // The letters that were taken by the menus, pressed in the windows that own them.
    void altLettersDoTheWindowsActions() {
        OpenFrame h(3, true);
        QVERIFY(h.customers);
        h.frame->menuItem("?OPTIONS")->trigger();
        ui::Window* options = h.waitFor("Options");
        QVERIFY(options);
        auto* billing = options->control<QCheckBox>("?BILLING");
        QVERIFY(billing->isChecked());
        options->control<QCheckBox>("?TRANSFER")->setFocus();
        press(Qt::Key_B, Qt::AltModifier);
        QTRY_VERIFY(!billing->isChecked());
        QVERIFY(noMenuOpen(h));
        press(Qt::Key_Escape);

        h.frame->menuItem("?UTILITIESIMPORTCSVVCARD")->trigger();
        ui::Window* import = h.waitFor("Import CSV/vCard");
        QVERIFY(import);
        auto* file = import->findChild<QLabel*>("?PROMPTFILE")->buddy();
        import->control<QPushButton>("?CHOOSE")->setFocus();
        press(Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), file);
        QVERIFY(noMenuOpen(h));
    }

    // File > Options a second time brings the open dialog forward rather than a second
    // one over it; Escape is its Cancel, and the ticks changed stay unsaved.
    void oneOptionsDialogAndEscapeIsCancel() {
        OpenFrame h(3);
        QVERIFY(h.customers);
        auto optionsOpen = [&h] {
            int n = 0;
            for (QMdiSubWindow* s : h.frame->mdiArea()->subWindowList())
                n += s->widget() && s->widget()->objectName() == "Options";
            return n;
        };
        h.frame->menuItem("?OPTIONS")->trigger();
        ui::Window* options = h.waitFor("Options");
        QVERIFY(options);
        options->control<QCheckBox>("?BILLING")->setChecked(true);
        h.frame->menuItem("?BROWSECONTACTS")->trigger();
        QTRY_VERIFY(h.frame->mdiArea()->activeSubWindow() != h.frame->host().subWindowOf(options));
        h.frame->menuItem("?OPTIONS")->trigger();
        QCOMPARE(optionsOpen(), 1);
        QTRY_COMPARE(h.frame->mdiArea()->activeSubWindow(), h.frame->host().subWindowOf(options));
        QVERIFY(options->control<QCheckBox>("?BILLING")->isChecked());  // the same ticks
        QTRY_VERIFY(options->isAncestorOf(QApplication::focusWidget()));
        press(Qt::Key_Escape);
        QTRY_COMPARE(optionsOpen(), 0);
        QVERIFY(!h.ctx.options.on(patterns::OfficeSwitch::Billing));
        h.frame->menuItem("?OPTIONS")->trigger();  // a new one once the last has gone
        QVERIFY(h.waitFor("Options"));
    }

    // Escape presses Close in the windows that have no Exit: the call list, the import
    // and the export.
    void escapeClosesTheWindowsWithAClose() {
        OpenFrame h(3, true);
        QVERIFY(h.customers);
        struct Case {
            const char* item;
            const char* caption;
        };
        for (const Case& k : {Case{"?BROWSECALLLIST", "Call List"},
                              Case{"?UTILITIESIMPORTCSVVCARD", "Import CSV/vCard"},
                              Case{"?UTILITIESEXPORT", "Export"}}) {
            h.frame->menuItem(k.item)->trigger();
            ui::Window* w = h.waitFor(k.caption);
            QVERIFY2(w, k.caption);
            QTRY_VERIFY2(w->isAncestorOf(QApplication::focusWidget()), k.caption);
            press(Qt::Key_Escape);
            QTRY_VERIFY2(!h.window(k.caption), k.caption);
        }
    }

    // Utilities > "Export ..." offers both formats for the contacts and writes the one the
    // name says; another file is never written as cards.
    void theExportWritesTheFormatItsNameSays() {
        OpenFrame h(3);
        QVERIFY(h.customers);
        h.frame->menuItem("?UTILITIESEXPORT")->trigger();
        ui::Window* w = h.waitFor("Export");
        QVERIFY(w);
        struct Case {
            const char* file;  // as ?DATAFILE offers it
            const char* name;
            const char* starts;  // nullptr: refused, nothing written
        };
        for (const Case& k : {Case{"Contacts", "all-contacts.vcf", "BEGIN:VCARD"},
                              Case{"Contacts", "all-contacts.csv", "\xEF\xBB\xBFPID,"},
                              Case{"Leads", "leads.vcf", nullptr}}) {
            auto* files = w->control<QComboBox>("?DATAFILE");
            files->setCurrentIndex(files->findText(k.file));
            QTRY_VERIFY(w->isEnabled());
            h.sink.clear();
            QTest::mouseClick(w->control<QPushButton>("?EXPORT"), Qt::LeftButton);
            QFileDialog* d = nullptr;
            QTRY_VERIFY((d = ui::findOpenFileDialog()) != nullptr);
            QCOMPARE(d->nameFilters().size(), qsizetype(k.file == QString("Contacts") ? 2 : 1));
            const QString path = h.dir.filePath(k.name);
            QVERIFY(answerFileDialog(path));
            QTRY_VERIFY(!h.sink.messages().empty());
            const std::string said = h.sink.messages().back().text;
            if (k.starts) {
                QTRY_VERIFY2(contentsOf(path).startsWith(k.starts), k.name);
                QVERIFY2(said.find("3 records were written") != std::string::npos, said.c_str());
                // Told as what happened, not as a warning.
                QCOMPARE(h.sink.messages().back().kind, runtime::MessageKind::Information);
            } else {
                QVERIFY2(said.find("Only the contacts") != std::string::npos, said.c_str());
                QVERIFY(!QFile::exists(path));
            }
        }
    }

    // A click on the Customers browse while its form is open, on its list or its title
    // bar, leaves the form in front and active: the waiting browse never covers it.
    void aClickOnTheWaitingBrowseLeavesItsFormInFront() {
        OpenFrame h;
        QVERIFY(h.customers);
        ui::Window* form = h.changeHighlighted();
        QVERIFY(form);
        QMdiArea* area = h.frame->mdiArea();
        QMdiSubWindow* formSub = h.frame->host().subWindowOf(form);
        QMdiSubWindow* browseSub = h.frame->host().subWindowOf(h.customers);
        // The form aside, so that part of the browse shows beside it.
        formSub->move(browseSub->geometry().right() - formSub->width() / 2,
                      browseSub->geometry().top() + 40);
        auto inFront = [&] {
            return area->subWindowList(QMdiArea::StackingOrder).last() == formSub &&
                   area->activeSubWindow() == formSub;
        };
        QVERIFY(inFront());
        struct Click {
            const char* what;
            QWidget* on;
            QPoint at;
        };
        QWidget* list = listOf(h.customers);
        for (const Click& k : {Click{"list", list, list->mapTo(browseSub, QPoint(10, 10))},
                               Click{"title bar", browseSub, QPoint(browseSub->width() / 4, 6)}}) {
            // Through the frame's window, as the pointer clicks: to whatever is under it.
            QTest::mouseClick(h.frame->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              browseSub->mapTo(h.frame.get(), k.at));
            QTRY_VERIFY2(inFront(), k.what);
            QTest::qWait(50);
            QVERIFY2(inFront(), k.what);
            QVERIFY(k.on);
        }
    }

    // A message box opens centred on the child window that asked, however long its text
    // (a long one is wrapped as it shows, and centred as it is then).
    void longMessageBoxesAreCentredOnTheirWindow() {
        OpenFrame h;
        QVERIFY(h.customers);
        ui::MessageBoxSink boxes(h.frame.get());
        h.ctx.errors.setSink(&boxes);
        QMdiSubWindow* sub = h.frame->host().subWindowOf(h.customers);
        const std::string longText =
            "The record was changed by another station after it was read here, so your "
            "changes were not written over it. The other station's record is now shown; "
            "make your changes again and save, or leave the form to keep what it holds. "
            "Nothing you typed has been stored in Contacts.";
        for (const std::string& text : {std::string("Entry refused."), longText}) {
            QRect seenAt;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                        seenAt = box->geometry();
                        box->button(QMessageBox::Ok)->click();
                    }
            });
            h.frame->activateWindow();  // as the user left it, once the last box has gone
            QVERIFY(QTest::qWaitForWindowActive(h.frame.get()));
            listOf(h.customers)->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(listOf(h.customers)));
            poll.start(10);
            h.ctx.errors.show("Record Was Not Updated", text, runtime::MessageKind::Notice);
            poll.stop();
            QVERIFY(seenAt.isValid());
            const QPoint off = seenAt.center() - sub->mapToGlobal(sub->rect().center());
            QVERIFY2(std::abs(off.x()) <= 6 && std::abs(off.y()) <= 6,
                     qPrintable(
                         QString("%1 wide: %2,%3").arg(seenAt.width()).arg(off.x()).arg(off.y())));
        }
        h.ctx.errors.setSink(&h.sink);
    }

    // The frame opens within the screen's free area, whatever its size in logical pixels
    // (this screen is smaller than the frame's own size, as a screen at a scale factor of
    // 2 is).
    void theFrameOpensWithinTheScreen() {
        RealFrame h;
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(avail.width() < 1024 || avail.height() < 700, "the screen is big enough anyway");
        h.frame->open();
        QVERIFY(QTest::qWaitForWindowExposed(h.frame.get()));
        QTRY_VERIFY2(avail.contains(h.frame->frameGeometry()),
                     qPrintable(QString("%1x%2 at %3,%4")
                                    .arg(h.frame->frameGeometry().width())
                                    .arg(h.frame->frameGeometry().height())
                                    .arg(h.frame->frameGeometry().left())
                                    .arg(h.frame->frameGeometry().top())));
    }

    // Another file chosen after an import leaves nothing of the last one's result.
    void theImportForgetsTheLastFilesResult() {
        OpenFrame h(0, true);
        QVERIFY(h.customers);
        const QString first = h.dir.filePath("first.csv"), second = h.dir.filePath("second.csv");
        for (const auto& [path, rows] :
             {std::pair{first,
                        QByteArray("Name,Company\r\nAda Lane,Lane Co\r\nBo Kim,Kim Ltd\r\n")},
              std::pair{second, QByteArray("Name,Company\r\nCy Fox,Fox Inc\r\n")}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(rows);
        }
        h.frame->menuItem("?UTILITIESIMPORTCSVVCARD")->trigger();
        ui::Window* w = h.waitFor("Import CSV/vCard");
        QVERIFY(w);
        auto* file = w->control<QLineEdit>("?FILE");
        auto shown = [w](const char* label) { return w->control<QLabel>(label)->text(); };
        auto choose = [&](const QString& path) {
            file->setFocus();
            file->selectAll();
            QTest::keyClicks(file, path);
            press(Qt::Key_Tab);  // leaving the entry reads the file
        };
        choose(first);
        QTest::mouseClick(w->control<QPushButton>("?START"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shown("?PROGRESS").startsWith("Complete"), 10000);
        QVERIFY(shown("?COUNTS").startsWith("2 added"));
        choose(second);
        QCOMPARE(shown("?PROGRESS"), QString());
        QCOMPARE(shown("?COUNTS"), QString());
        QCOMPARE(shown("?STOPPED"), QString());
        QVERIFY(!w->control<QPushButton>("?REPORT")->isEnabled());
    }

    // Tab in the customer form's notes goes on to the next control and types nothing.
    void tabLeavesTheNotes() {
        OpenFrame h;
        QVERIFY(h.customers);
        ui::Window* form = h.changeHighlighted();
        QVERIFY(form);
        press(Qt::Key_Tab, Qt::ControlModifier);  // the Notes tab
        auto* notes = form->control<QPlainTextEdit>("?CON:REMARKS");
        QVERIFY(notes);
        notes->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(notes));
        QTest::keyClicks(notes, "Call in May");
        press(Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != notes);
        QVERIFY(form->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(notes->toPlainText(), QString("Call in May"));
    }

    // The first start: Browse > "Lead Catagory" makes the category file with the two
    // categories the program gives meaning to; a category file there already, even an
    // empty one, is left as it is.
    void aNewCategoryFileHoldsHotAndHide() {
        OpenFrame h;
        QVERIFY(h.customers);
        h.frame->menuItem("?BROWSELEADCATAGORY")->trigger();
        ui::Window* cats = h.waitFor("Lead Catagory");
        QVERIFY(cats);
        QTableView* list = listOf(cats);
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QStringList shown;
        for (int r = 0; r < 2; ++r) shown << list->model()->index(r, 0).data().toString().trimmed();
        shown.sort(Qt::CaseInsensitive);
        QCOMPARE(shown, (QStringList{"Hide", "HOT"}));

        auto& cat = h.ctx.data->of(data::FileId::Cat);
        cat.rm.open();
        QCOMPARE(cat.fm.ensureOpen(), data::Outcome::Ok);
        QCOMPARE(cat.fm.file()->recordCount(), std::int64_t(2));
        {
            storage::Transaction tx(h.ctx.data->database(), {cat.fm.file()});
            std::vector<storage::Record> rows;
            storage::Error e;
            if (auto view = cat.fm.file()->view(storage::ViewSpec{}, e)) view->first(10, rows);
            for (const storage::Record& r : rows) QVERIFY(cat.fm.file()->remove(r).ok());
            QVERIFY(tx.commit().ok());
        }
        cat.rm.close();
        h.frame->host().close(cats);
        QTRY_VERIFY(!h.window("Lead Catagory"));
        h.frame->menuItem("?BROWSELEADCATAGORY")->trigger();
        cats = h.waitFor("Lead Catagory");
        QVERIFY(cats);
        QTest::qWait(50);
        QCOMPARE(listOf(cats)->model()->rowCount(), 0);
    }

    // The delete question names the record it would delete.
    void theDeleteQuestionNamesTheRecord() {
        OpenFrame h;
        QVERIFY(h.customers);
        h.sink.clear();
        h.sink.script({runtime::Answer::No});
        press(Qt::Key_Delete);
        QTRY_COMPARE(h.sink.messages().size(), size_t(1));
        QCOMPARE(QString::fromStdString(h.sink.messages()[0].text),
                 QString("Are you sure you want to delete the highlighted record (1: "
                         "Contact 1)?"));
        QCOMPARE(h.stored().size(), size_t(3));
    }

    // A window opens where it was last closed, at that size, in this run and the next
    // (another frame over the same places file); the Customers browse's list grows with
    // its window. A second one open at once still cascades from the first.
    void windowsOpenWhereTheyWereLeft() {
        QTemporaryDir config;
        const QString places = config.filePath("windows.ini");
        QRect left;
        int listWidth = 0;
        {
            OpenFrame h;
            QVERIFY(h.customers);
            h.frame->host().rememberPlacesIn(places);
            ui::Window* w = openCustomers(h);
            QVERIFY(w);
            QMdiSubWindow* sub = h.frame->host().subWindowOf(w);
            listWidth = listOf(w)->width();
            left = QRect(QPoint(10, 12), sub->size() + QSize(80, 40));
            QVERIFY(h.frame->mdiArea()->viewport()->rect().contains(left));
            sub->setGeometry(left);
            QTRY_VERIFY(listOf(w)->width() >= listWidth + 60);
            listWidth = listOf(w)->width();
            QPointer<ui::Window> gone(w);
            QTest::mouseClick(w->control<QPushButton>("?CLOSE"), Qt::LeftButton);
            QTRY_VERIFY(!gone);
            h.frame->menuItem("?BROWSECONTACTS")->trigger();
            ui::Window* again = h.waitFor("Customers");
            QVERIFY(again);
            QCOMPARE(h.frame->host().subWindowOf(again)->geometry(), left);
            h.frame->menuItem("?BROWSECONTACTS")->trigger();  // a second one beside it
            ui::Window* second = h.window("Customers", again);
            QVERIFY(second);
            QVERIFY(h.frame->host().subWindowOf(second)->pos() != left.topLeft());
        }
        // The next run: the browse the opening sequence goes on to opens where it was.
        RealFrame next;
        next.addContacts(3);
        next.frame->host().rememberPlacesIn(places);
        ui::Window* w = next.customersOnTheSplashThread();
        QVERIFY(w);
        QCOMPARE(next.frame->host().subWindowOf(w)->geometry(), left);
        QTRY_COMPARE(listOf(w)->width(), listWidth);
    }

    // Next at the call list's last contact (and Previous at its first) says so.
    void theCallListSaysWhenTheEndIsReached() {
        RealFrame h([](RealFrame& f) {
            auto& c = f.ctx.data->contacts();
            c.rm.open();
            QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
            for (std::int64_t pid = 1; pid <= 2; ++pid) {
                c.buffer.clear();
                c.buffer.setNumber(data::con::PID, pid);
                c.buffer.setText(data::con::CONTACT, "Due " + std::to_string(pid));
                c.buffer.setDate(data::con::RCDATE, f.clock.today() - 3 + pid);
                QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
            }
            c.rm.close();
        });
        QVERIFY(h.customersOnTheSplashThread());
        h.frame->menuItem("?BROWSECALLLIST")->trigger();
        ui::Window* w = h.waitFor("Call List");
        QVERIFY(w);
        auto shown = [w](const char* label) { return w->control<QLabel>(label)->text(); };
        QCOMPARE(shown("?CON:CONTACT"), QString("Due 1"));
        QTest::mouseClick(w->control<QPushButton>("?PREVIOUS"), Qt::LeftButton);
        QVERIFY2(shown("?POSITION").startsWith("The start of the list"),
                 qPrintable(shown("?POSITION")));
        QTest::mouseClick(w->control<QPushButton>("?NEXT"), Qt::LeftButton);
        QCOMPARE(shown("?CON:CONTACT"), QString("Due 2"));
        QCOMPARE(shown("?POSITION"), QString());
        QTest::mouseClick(w->control<QPushButton>("?NEXT"), Qt::LeftButton);
        QCOMPARE(shown("?CON:CONTACT"), QString("Due 2"));
        QVERIFY2(shown("?POSITION").startsWith("The end of the list"),
                 qPrintable(shown("?POSITION")));
    }

    // The preview goes to the first, previous, next and last page, and to a page by its
    // number typed in.
    void thePreviewGoesFromPageToPage() {
        OpenFrame h(40, true);
        QVERIFY(h.customers);
        h.frame->menuItem("?PRINTCON:KEYPID")->trigger();
        print::ReportPreview* preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = visibleChildWindow<print::ReportPreview>(h)) != nullptr,
                                 10000);
        const int pages = preview->pageCount();
        QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
        auto* number = preview->findChild<QSpinBox*>("?PREVIEW:PAGE");
        auto click = [preview](const char* label) {
            QTest::mouseClick(preview->findChild<QPushButton*>(label), Qt::LeftButton);
        };
        auto inView = [preview](int index) {
            const std::vector<int> shown = preview->view()->pagesInView();
            return std::find(shown.begin(), shown.end(), index) != shown.end();
        };
        QCOMPARE(number->value(), 1);
        click("?PREVIEW:LAST");
        QCOMPARE(number->value(), pages);
        QVERIFY(inView(pages - 1));
        click("?PREVIEW:PREVIOUS");
        QCOMPARE(number->value(), pages - 1);
        QVERIFY(inView(pages - 2));
        click("?PREVIEW:FIRST");
        QCOMPARE(number->value(), 1);
        QVERIFY(inView(0));
        click("?PREVIEW:NEXT");
        QCOMPARE(number->value(), 2);
        QVERIFY(inView(1));
        number->selectAll();
        QTest::keyClicks(number, "3");
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(number->value(), 3);
        QVERIFY(inView(2));
        QCOMPARE(preview->view()->pagesInView().front(), 2);
        preview->close();
    }

    // A click on a column's heading orders the list by that column where a key exists
    // (the tab of that key), and the heading shows it; a column without a key changes
    // nothing.
    void aHeadingClickedOrdersTheListByItsColumn() {
        OpenFrame h;
        QVERIFY(h.customers);
        QTableView* list = listOf(h.customers);
        QHeaderView* header = list->horizontalHeader();
        auto* sheet = h.customers->control<QTabWidget>("?CURRENTTAB");
        auto section = [list](const QString& heading) {
            for (int i = 0; i < list->model()->columnCount(); ++i)
                if (list->model()->headerData(i, Qt::Horizontal).toString().trimmed() == heading)
                    return i;
            return -1;
        };
        auto clickHeading = [header](int at) {
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, Qt::NoModifier,
                QPoint(header->sectionViewportPosition(at) + 4, header->height() / 2));
        };
        QCOMPARE(sheet->tabText(sheet->currentIndex()), QString("PID"));
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), section("PID"));
        struct Case {
            const char* heading;
            const char* tab;
        };
        for (const Case& k : {Case{"Company", "Company"}, Case{"Lead Cat", "Lead Cat"},
                              Case{"LastCall", "Lead Cat"}, Case{"Contact", "Contact"}}) {
            const int at = section(k.heading);
            QVERIFY2(at >= 0, k.heading);
            list->scrollTo(list->model()->index(0, at));
            clickHeading(at);
            QTRY_COMPARE(sheet->tabText(sheet->currentIndex()), QString(k.tab));
            QCOMPARE(header->sortIndicatorSection(), section(k.tab));
        }
    }
};
VX_QT_TEST(FrameDayTest);

#include "frame_day_test.moc"
