// The CSV/vCard import and the exports inside the real frame, reached through the
// Utilities menu and the Customers browse as a user reaches them, the file dialogs
// filled in as a user fills them: the mapping guessed and changed, the preview, a run
// and a second run of the same file, the report read back, a Cancel between batches
// and the run that goes on, the exports of a tab and of a whole file, and the gallery
// pictures of both windows.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/real_frame.h"
#include "data/dictionary.h"
#include "exchange/contact_import.h"
#include "exchange/export_file.h"
#include "exchange/import_fields.h"
#include "exchange/import_file.h"
#include "platform/print/progress_window.h"
#include "platform/runtime/whole_file.h"
#include "platform/ui/file_choice.h"
#include "platform/ui/gallery.h"
#include "support/qt_test_registry.h"

using namespace vx;

namespace {

using vx::test::RealFrame;

QString fixture(const char* name) { return QStringLiteral(VX_EXCHANGE_FIXTURES "/") + name; }

std::string readAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// The real frame with the lead-import switch on.
struct ExchangeFrame : RealFrame {
    ExchangeFrame() {
        patterns::OfficeOptions on;
        on.set(patterns::OfficeSwitch::LeadImport, true);
        ctx.options.set(on);
        // No message may wait for the user while a transaction holds the files.
        sink.setWhileShown([this](const runtime::Message&) {
            if (ctx.data->database().inTransaction()) shownInTransaction = true;
        });
        frame->open();
    }
    ui::Window* openImport() {
        QAction* item = frame->menuItem("?UTILITIESIMPORTCSVVCARD");
        if (!item || !item->isEnabled()) return nullptr;
        item->trigger();
        return waitFor("Import CSV/vCard");
    }
    bool shownInTransaction = false;
};

// Fills in the file dialog that the window opened, as a user types a name and presses
// Open or Save.
bool answerFileDialog(const QString& path) {
    QFileDialog* d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = ui::findOpenFileDialog()) != nullptr; }, 3000))
        return false;
    d->selectFile(path);
    static_cast<QDialog*>(d)->accept();  // as Open or Save does
    return QTest::qWaitFor([] { return ui::findOpenFileDialog() == nullptr; }, 3000);
}

QPushButton* button(ui::Window* w, const char* label) { return w->control<QPushButton>(label); }
QString shown(ui::Window* w, const char* label) {
    auto* l = w->control<QLabel>(label);
    return l ? l->text() : QString("missing");
}
QComboBox* fieldOf(ui::Window* w, int column) {
    return w->findChild<QComboBox*>(QString("?FIELD:%1").arg(column));
}
QStandardItemModel* previewOf(ui::Window* w) {
    return qobject_cast<QStandardItemModel*>(w->control<QTableView>("?PREVIEW")->model());
}
// The preview's column headed `heading`, or -1.
int previewColumn(ui::Window* w, const QString& heading) {
    QStandardItemModel* m = previewOf(w);
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->horizontalHeaderItem(c)->text() == heading) return c;
    return -1;
}
void readFile(ui::Window* w, const QString& path) {
    auto* file = w->control<QLineEdit>("?FILE");
    file->setText(path);
    emit file->editingFinished();
}
std::string textOf(const storage::Record& r, int field) { return r.text(field); }

// A file of more rows than one batch writes: "Firm i", "Person i" on line i + 1.
constexpr int kRows = 40000;
QString manyRows(RealFrame& f) {
    const QString path = f.dir.filePath("many.csv");
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << "Company,Full Name,Phone\n";
    for (int i = 1; i <= kRows; ++i)
        out << "Firm " << i << ",Person " << i << "," << 5550000000LL + i << "\n";
    return path;
}
// Whether `stored` holds the first rows of manyRows(), each once and in order.
bool firstRowsOnce(const std::vector<storage::Record>& stored) {
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (stored[i].text(data::con::CONTACT) != "Person " + std::to_string(i + 1)) return false;
    return true;
}

// `n` contacts in transactions of a few thousand, each well inside a transaction's limit.
void addMany(RealFrame& f, int n) {
    auto& c = f.ctx.data->contacts();
    c.rm.open();
    QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
    for (int pid = 1; pid <= n;) {
        storage::Transaction tx(f.ctx.data->database(), {c.fm.file()});
        for (int end = std::min(n, pid + 4999); pid <= end; ++pid) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, pid);
            c.buffer.setText(data::con::CONTACT, "Contact " + std::to_string(pid));
            QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
        }
        QVERIFY(tx.commit().ok());
    }
    c.rm.close();
}

// Until the guard goes, the import window's batches last 5 ms rather than its slice.
auto shortImportBatches() {
    const auto slice = exchange::importSlice;
    exchange::importSlice = std::chrono::milliseconds(5);
    return qScopeGuard([slice] { exchange::importSlice = slice; });
}

// The progress window of an export, standing beside the frame.
ui::Window* progressWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<ui::Window*>(top))
            if (w->windowTitle() == "Progress..." && w->isVisible()) return w;
    return nullptr;
}

QString caption(int field) {
    return QString::fromStdString(exchange::fieldCaption(data::contactsDef(), field));
}

}  // namespace

class FrameExchangeTest : public QObject {
    Q_OBJECT
private slots:
    void theItemsFollowTheLeadImportSwitch() {
        RealFrame f;
        f.frame->open();
        QVERIFY(!f.frame->menuItem("?UTILITIESIMPORTCSVVCARD")->isEnabled());
        // The export of a file writes nothing into it: it is there whatever the switch.
        QVERIFY(f.frame->menuItem("?UTILITIESEXPORT")->isEnabled());
        patterns::OfficeOptions on;
        on.set(patterns::OfficeSwitch::LeadImport, true);
        f.ctx.options.set(on);
        QVERIFY(f.frame->menuItem("?UTILITIESIMPORTCSVVCARD")->isEnabled());
    }

    // Guessed, one mapping changed, saved and loaded back, the preview, a run, a second
    // run that adds nothing, the report.
    void aFileImportedTwiceAddsItsRowsOnceAndReportsWhatWentToRemarks() {
        ExchangeFrame f;
        ui::Window* w = f.openImport();
        QVERIFY(w);
        readFile(w, fixture("contacts.csv"));
        using namespace data::con;
        const std::vector<int> guessed = {COMPANY, CONTACT, TP1, EMAIL, ZIP, RCDATE, REMARKS};
        for (int c = 0; c < int(guessed.size()); ++c) {
            QComboBox* box = fieldOf(w, c + 1);
            QVERIFY(box);
            QCOMPARE(box->currentData().toInt(), guessed[size_t(c)]);
        }
        QCOMPARE(w->control<QComboBox>("?DELIMITER")->currentText(), QString("Comma"));

        // The preview: phones as digits, dates as stored, the values kept in Remarks named.
        QStandardItemModel* preview = previewOf(w);
        QCOMPARE(preview->rowCount(), 6);
        const int phone = previewColumn(w, caption(TP1));
        const int note = previewColumn(w, "Refused or cut");
        QVERIFY(phone > 0 && note > 0);
        QCOMPARE(preview->item(0, 0)->text(), QString("2"));
        QCOMPARE(preview->item(0, phone)->text(), QString("5550101000"));
        QCOMPARE(preview->item(0, note)->text(), QString());
        QStringList noted;
        for (int r = 0; r < preview->rowCount(); ++r)
            if (!preview->item(r, note)->text().isEmpty()) {
                noted << preview->item(r, 0)->text();
                QVERIFY(preview->item(r, 1)->foreground().color() != QColor(Qt::red));
            }
        QCOMPARE(noted, QStringList({"5", "6", "8"}));
        QCOMPARE(preview->item(2, note)->text(), QString("Company in Remarks"));

        // Zip left out: gone from the preview; saved, changed again, loaded back.
        QComboBox* zip = fieldOf(w, 5);
        zip->setCurrentIndex(zip->findText(exchange::kLeftOut));
        QCOMPARE(previewColumn(w, caption(ZIP)), -1);
        const QString mapping = f.dir.filePath("mapping.ini");
        button(w, "?SAVEMAPPING")->click();
        QVERIFY(answerFileDialog(mapping));
        QVERIFY(QFile::exists(mapping));
        zip->setCurrentIndex(zip->findData(ZIP));
        QVERIFY(previewColumn(w, caption(ZIP)) > 0);
        button(w, "?LOADMAPPING")->click();
        QVERIFY(answerFileDialog(mapping));
        QCOMPARE(fieldOf(w, 5)->currentText(), QString(exchange::kLeftOut));
        QCOMPARE(previewColumn(w, caption(ZIP)), -1);

        button(w, "?START")->click();
        const QString first = "5 added, 0 updated, 1 skipped as duplicates, 0 refused, 0 cut";
        QTRY_COMPARE(shown(w, "?COUNTS"), first);
        QTRY_VERIFY(button(w, "?START")->isEnabled());
        QCOMPARE(shown(w, "?STOPPED"), QString());
        QCOMPARE(shown(w, "?KEPT"), QString("Kept in Remarks: Company: 1, Phone: 1, RCL Date: 1"));
        auto stored = f.stored();
        QCOMPARE(stored.size(), size_t(5));
        QCOMPARE(textOf(stored[0], COMPANY), std::string("Smith, Jones & Co"));
        QCOMPARE(textOf(stored[0], TP1), std::string("5550101000"));
        QCOMPARE(textOf(stored[0], ZIP), std::string());  // left out

        // The report of the run: the values kept in Remarks, counted per column.
        const QString report = f.dir.filePath("report.csv");
        button(w, "?REPORT")->click();
        QVERIFY(answerFileDialog(report));
        const auto rows = lines(readAll(report));
        QCOMPARE(rows.size(), size_t(4));
        QCOMPARE(rows[0], std::string("Line,Outcome,Reason"));
        QCOMPARE(rows[1], std::string(",in Remarks,Company: 1"));
        QCOMPARE(rows[3], std::string(",in Remarks,RCL Date: 1"));

        // The same file again: nothing added.
        button(w, "?START")->click();
        QTRY_COMPARE(shown(w, "?COUNTS"),
                     QString("0 added, 0 updated, 6 skipped as duplicates, 0 refused, 0 cut"));
        QTRY_VERIFY(button(w, "?START")->isEnabled());
        QCOMPARE(f.stored().size(), size_t(5));
        QVERIFY(f.sink.messages().empty());
    }

    // A file that is not UTF-8 is read as Windows-1252 and said so; the encoding chosen
    // reads it again, and the preview shows what it reads.
    void theEncodingIsProposedAndAnotherOneChosenReadsTheFileAgain() {
        ExchangeFrame f;
        ui::Window* w = f.openImport();
        QVERIFY(w);
        const QString path = f.dir.filePath("sjis.csv");
        std::ofstream(path.toStdString(), std::ios::binary)
            << "Full Name,Company\r\n\x8E\x52\x93\x63,\x83\x5E\x83\x8D\x83\x45\r\n";
        readFile(w, path);
        auto* encoding = w->control<QComboBox>("?ENCODING");
        QVERIFY(encoding);
        QCOMPARE(encoding->currentText(), QString("WINDOWS-1252"));
        QVERIFY(shown(w, "?PROGRESS").contains("not UTF-8"));
        const int name = previewColumn(w, caption(data::con::CONTACT));
        QVERIFY(name > 0);
        QVERIFY(previewOf(w)->item(0, name)->text() != QString::fromUtf8("\u5c71\u7530"));

        emit encoding->textActivated("SHIFT_JIS");
        QCOMPARE(previewOf(w)->item(0, name)->text(), QString::fromUtf8("\u5c71\u7530"));
        QCOMPARE(shown(w, "?PROGRESS"), QString());
        // A name the converter does not know is refused and the file stays as read.
        emit encoding->textActivated("NO-SUCH-ENCODING");
        QCOMPARE(f.sink.messages().size(), size_t(1));
        QCOMPARE(encoding->currentText(), QString("SHIFT_JIS"));
        f.sink.clear();
    }

    // Cancel between two batches leaves whole batches and says the line; Start goes on
    // from there and every row is in once.
    void aCancelledRunLeavesWholeBatchesAndGoesOnFromItsLine() {
        ExchangeFrame f;
        // Batches of a few milliseconds, so that the run is stopped between two of them on
        // any machine.
        const auto restore = shortImportBatches();
        const QString path = manyRows(f);
        ui::Window* w = f.openImport();
        QVERIFY(w);
        readFile(w, path);
        button(w, "?START")->click();
        QVERIFY(button(w, "?CANCELRUN")->isEnabled());
        QVERIFY(!button(w, "?START")->isEnabled());
        // After the first batch, as a user who sees it going presses Cancel.
        QTRY_VERIFY(shown(w, "?COUNTS").startsWith("0 added") == false);
        button(w, "?CANCELRUN")->click();
        QVERIFY(button(w, "?START")->isEnabled());
        const auto stored = f.stored();
        const std::size_t added = stored.size();
        QVERIFY2(added > 0 && added < std::size_t(kRows), std::to_string(added).c_str());
        QCOMPARE(
            shown(w, "?COUNTS"),
            QString("%1 added, 0 updated, 0 skipped as duplicates, 0 refused, 0 cut").arg(added));
        // Whole batches: the first rows of the file, each once; the next line is told.
        QVERIFY(firstRowsOnce(stored));
        QCOMPARE(shown(w, "?STOPPED"),
                 QString("Stopped at line %1: press Start to go on from there.").arg(added + 2));

        button(w, "?START")->click();
        QTRY_VERIFY_WITH_TIMEOUT(button(w, "?START")->isEnabled(), 60000);
        QCOMPARE(shown(w, "?STOPPED"), QString());
        QCOMPARE(f.stored().size(), std::size_t(kRows));
        QVERIFY(f.sink.messages().empty());
    }

    // Closing the window during a run ends it between two batches.
    void closingDuringARunLeavesWholeBatches() {
        ExchangeFrame f;
        // Batches of a few milliseconds, so that the run is stopped between two of them on
        // any machine.
        const auto restore = shortImportBatches();
        const QString path = manyRows(f);
        QPointer<ui::Window> w = f.openImport();
        QVERIFY(w);
        readFile(w, path);
        button(w, "?START")->click();
        QTRY_VERIFY(!shown(w, "?COUNTS").startsWith("0 added"));
        w->close();
        QTRY_VERIFY(w.isNull() || !w->isVisible());
        QTest::qWait(100);  // no batch after the close
        const auto stored = f.stored();
        QVERIFY(!stored.empty() && stored.size() < std::size_t(kRows));
        QVERIFY(firstRowsOnce(stored));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // A file that cannot be imported: one message, after every transaction, and nothing
    // written.
    void aFileThatCannotBeImportedIsToldOnceAndNothingIsWritten_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("told");
        QTest::newRow("not CSV") << fixture("not_csv.csv") << "Nothing was imported";
        QTest::newRow("empty") << fixture("empty.csv") << "The file is empty";
        QTest::newRow("missing") << fixture("missing.csv") << "cannot be opened";
        QTest::newRow("none chosen") << QString() << "Choose the file to import";
    }
    void aFileThatCannotBeImportedIsToldOnceAndNothingIsWritten() {
        QFETCH(QString, file);
        QFETCH(QString, told);
        ExchangeFrame f;
        ui::Window* w = f.openImport();
        QVERIFY(w);
        w->control<QLineEdit>("?FILE")->setText(file);
        button(w, "?START")->click();
        QCOMPARE(f.sink.messages().size(), size_t(1));
        QVERIFY2(f.sink.messages()[0].text.find(told.toStdString()) != std::string::npos,
                 f.sink.messages()[0].text.c_str());
        QVERIFY(!f.shownInTransaction);
        QVERIFY(button(w, "?START")->isEnabled());
        QVERIFY(f.stored().empty());
    }

    // A vCard file is known by its content, has no delimiter to choose, and its cards go
    // into the target chosen, the mapping guessed again for that file.
    void cardsGoIntoLeadsWhenLeadsAreChosen() {
        ExchangeFrame f;
        ui::Window* w = f.openImport();
        QVERIFY(w);
        readFile(w, fixture("cards30.vcf"));
        QVERIFY(!w->control<QComboBox>("?DELIMITER")->isEnabled());
        w->control<QComboBox>("?TARGET")->setCurrentText("Leads");
        const data::FileDef& leads = f.ctx.data->leads().fm.def();
        QCOMPARE(fieldOf(w, 1)->currentData().toInt(), leads.indexOf("LEA:CONTACT"));
        button(w, "?START")->click();
        QTRY_COMPARE(shown(w, "?COUNTS"),
                     QString("2 added, 0 updated, 0 skipped as duplicates, 0 refused, 0 cut"));
        QVERIFY(f.stored().empty());  // nothing into Contacts
        auto& l = f.ctx.data->leads();
        l.rm.open();
        QCOMPARE(l.fm.ensureOpen(), data::Outcome::Ok);
        std::vector<storage::Record> got;
        storage::Error e;
        l.fm.file()->view(storage::ViewSpec{}, e)->first(10, got);
        l.rm.close();
        QCOMPARE(got.size(), size_t(2));
        QCOMPARE(got[0].text(leads.indexOf("LEA:CONTACT")), std::string("Ann Smith"));
        QCOMPARE(got[0].text(leads.indexOf("LEA:COMPANY")), std::string("Smith, Jones & Co"));
        QVERIFY(f.sink.messages().empty());
    }

    // The Customers browse's export: the current tab's rows, in its order and filter.
    void theBrowseExportsItsTabInItsOrder() {
        ExchangeFrame f;
        auto& c = f.ctx.data->contacts();
        c.rm.open();
        QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
        const std::vector<std::pair<const char*, const char*>> people = {{"Maria Lopez", ""},
                                                                         {"Anna Berg", ""},
                                                                         {"Zoe Quist", ""},
                                                                         {"Hidden Person", "Hide"},
                                                                         {"Carl Dunn", ""}};
        for (std::size_t i = 0; i < people.size(); ++i) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, std::int64_t(i + 1));
            c.buffer.setText(data::con::CONTACT, people[i].first);
            c.buffer.setText(data::con::LEADCAT, people[i].second);
            QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
        }
        c.rm.close();
        f.frame->menuItem("?BROWSECONTACTS")->trigger();
        ui::Window* browse = f.waitFor("Customers");
        QVERIFY(browse);
        auto* sheet = browse->control<QTabWidget>("?CURRENTTAB");
        for (int i = 0; i < sheet->count(); ++i)
            if (sheet->tabText(i) == "Contact") sheet->setCurrentIndex(i);

        const QString csv = f.dir.filePath("tab.csv");
        button(browse, "?EXPORT")->click();
        QVERIFY(answerFileDialog(csv));
        // Under its progress window, which the browse waits for.
        QTRY_COMPARE(f.sink.messages().size(), size_t(1));
        QTRY_VERIFY(progressWindow() == nullptr && browse->isEnabled());
        const auto rows = lines(readAll(csv));
        QCOMPARE(rows.size(), size_t(5));
        const std::vector<std::string> expected = {"Anna Berg", "Carl Dunn", "Maria Lopez",
                                                   "Zoe Quist"};
        for (std::size_t i = 0; i < expected.size(); ++i)
            QVERIFY2(rows[i + 1].find(expected[i]) != std::string::npos, rows[i + 1].c_str());

        // The same tab as cards, by the name chosen.
        const QString vcf = f.dir.filePath("tab.vcf");
        button(browse, "?EXPORT")->click();
        QVERIFY(answerFileDialog(vcf));
        QTRY_COMPARE(f.sink.messages().size(), size_t(2));
        QStringList fn;
        for (const std::string& line : lines(readAll(vcf)))
            if (line.rfind("FN:", 0) == 0) fn << QString::fromStdString(line.substr(3));
        QCOMPARE(fn, QStringList({"Anna Berg", "Carl Dunn", "Maria Lopez", "Zoe Quist"}));
        QCOMPARE(f.sink.messages().size(), size_t(2));
        QVERIFY(f.sink.messages()[0].text.find("4 records were written") != std::string::npos);
        QVERIFY(!f.shownInTransaction);
    }

    // "Export ..." writes the whole of the file chosen, hidden contacts too.
    void theExportItemWritesAWholeFile() {
        ExchangeFrame f;
        f.addContacts(3);
        f.frame->menuItem("?UTILITIESEXPORT")->trigger();
        ui::Window* w = f.waitFor("Export");
        QVERIFY(w);
        QCOMPARE(w->control<QComboBox>("?DATAFILE")->currentText(), QString("Contacts"));
        const QString path = f.dir.filePath("all.csv");
        button(w, "?EXPORT")->click();
        QVERIFY(answerFileDialog(path));
        QTRY_COMPARE(shown(w, "?MESS"), QString("3 records written to ") + path);
        const auto rows = lines(readAll(path));
        QCOMPARE(rows.size(), size_t(4));
        QVERIFY(rows[3].find("Contact 3") != std::string::npos);

        // The same file again, its replacing refused: nothing happens to it.
        std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << "kept\n";
        f.sink.clear();
        QTRY_VERIFY(progressWindow() == nullptr && w->isEnabled());
        button(w, "?EXPORT")->click();
        QVERIFY(answerFileDialog(path));
        QCOMPARE(f.sink.messages().size(), size_t(1));
        QCOMPARE(f.sink.messages()[0].kind, runtime::MessageKind::Question);
        QTest::qWait(100);
        QVERIFY(progressWindow() == nullptr);
        QCOMPARE(readAll(path), std::string("kept\n"));
    }

    // A long export under its progress window: Cancel between two steps leaves the file
    // chosen as it was, and no part of the export beside it.
    void aCancelledExportLeavesTheFileAsItWas() {
        ExchangeFrame f;
        // A page a step, so that Cancel comes between two steps on any machine.
        addMany(f, 3000);
        const auto slice = exchange::exportSlice;
        exchange::exportSlice = std::chrono::milliseconds(0);
        const auto restore = qScopeGuard([slice] { exchange::exportSlice = slice; });
        const QString path = f.dir.filePath("all.csv");
        {
            std::ofstream old(path.toStdString(), std::ios::binary);
            old << "kept\n";
        }
        f.frame->menuItem("?UTILITIESEXPORT")->trigger();
        ui::Window* w = f.waitFor("Export");
        QVERIFY(w);
        f.sink.script({runtime::Answer::Yes});  // replace it
        button(w, "?EXPORT")->click();
        QVERIFY(answerFileDialog(path));
        ui::Window* progress = nullptr;
        QTRY_VERIFY((progress = progressWindow()) != nullptr);
        QProgressBar* bar = print::thermometerOf(progress);
        QTRY_VERIFY(bar->value() > 0);
        QVERIFY2(bar->value() < 100, "the export ended in one step");
        progress->control<QPushButton>("?PROGRESS:CANCEL")->click();
        QTRY_COMPARE(shown(w, "?MESS"), QString("Nothing was written."));
        QCOMPARE(readAll(path), std::string("kept\n"));
        for (const QString& name : QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!runtime::WholeFile::isTemporaryName(name.toStdString()), qPrintable(name));
        QCOMPARE(f.sink.messages().size(), size_t(1));  // the question alone
        QCOMPARE(f.sink.messages()[0].kind, runtime::MessageKind::Question);
    }

    void galleryPictures() {
        ExchangeFrame f;
        ui::Window* w = f.openImport();
        QVERIFY(w);
        readFile(w, fixture("contacts.csv"));
        button(w, "?START")->click();  // with the end's counts shown
        QTRY_VERIFY(shown(w, "?PROGRESS").startsWith("Complete"));
        QString file = ui::writeGalleryImage(w, QStringLiteral(VX_GALLERY_DIR), "ImportFile");
        QVERIFY(!file.isEmpty() && !QImage(file).isNull());
        f.frame->menuItem("?UTILITIESEXPORT")->trigger();
        ui::Window* e = f.waitFor("Export");
        QVERIFY(e);
        file = ui::writeGalleryImage(e, QStringLiteral(VX_GALLERY_DIR), "ExportFile");
        QVERIFY(!file.isEmpty() && !QImage(file).isNull());
    }
};
VX_QT_TEST(FrameExchangeTest);

#include "frame_exchange_test.moc"
