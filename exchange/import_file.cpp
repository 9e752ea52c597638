// ImportFile binds its window to ContactImport and the mapping step's functions
// (import_setup.h). Every choice made before "Start" changes the import's options and
// shows the preview again; an import stopped or cancelled goes on with the same options
// while none is changed, and a changed one starts over (rows already written are then
// matched and skipped, so nothing is added twice).

#include "exchange/import_file.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>

#include "exchange/contact_import.h"
#include "exchange/exchange_windows.h"
#include "exchange/import_setup.h"
#include "platform/ui/batch_run.h"
#include "platform/ui/file_choice.h"

namespace vx::exchange {

// Tells a vCard from its first 512 bytes: a byte-order mark and leading blanks are skipped, then
// the text must begin with BEGIN:VCARD in upper or lower case. A file that cannot be opened gives
// no bytes and so false, as an empty one does.
bool looksLikeVCard(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string start(512, '\0');
    in.read(start.data(), std::streamsize(start.size()));
    // Cut to what was read; a file under 512 bytes would otherwise leave zero bytes at the end
    // that count as text.
    start.resize(size_t(in.gcount()));
    // UTF-16 is decoded before the comparison, since its two-byte units would never match the
    // one-byte letters. The size is rounded down to even, so 27 bytes read are decoded as 26 and
    // no half unit is left.
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF"))
        start = Utf8Decoder(start[0] == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be)
                    .decode(start.substr(0, start.size() & ~size_t(1)), true);
    // `at` becomes 3 only when three bytes matched, and the loop stops at the end, so `at` never
    // passes the size and the subtraction below cannot wrap. A mark followed by CR LF gives at =
    // 5.
    size_t at = start.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < start.size() && std::isspace(static_cast<unsigned char>(start[at]))) ++at;
    const std::string begin = "BEGIN:VCARD";
    if (start.size() - at < begin.size()) return false;
    // Only the file's side is upper-cased, because `begin` is written in capitals already.
    for (size_t i = 0; i < begin.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(start[at + i])) != begin[i]) return false;
    return true;
}

namespace {

constexpr const char* kTitle = "Import";
const QStringList kMappingFilters = {"Import mappings (*.ini)", "All files (*)"};

// Adds the choices in array order, so an item's index is its enum's value; the handlers in wire()
// cast the index straight back. A label with no such box is passed over.
template <size_t N>
void fill(ui::Window* w, const char* label, const char* const (&choices)[N]) {
    if (auto* box = w->control<QComboBox>(label))
        for (const char* c : choices) box->addItem(QString::fromUtf8(c));
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// Holds the window's state as a chain: the path gives the format, the format the table, the
// table's header the mapping, and table and options together the import. A change at one link
// rebuilds what follows it and drops the import, which was made from the old values. The binding
// is a QObject child of the window and is deleted with it.
class ImportFileBinding : public QObject {
public:
    ImportFileBinding(patterns::ProcedureEnv& env, ui::Window* window)
        : QObject(window), m_env(env), m_window(window) {
        // Both files are opened whatever the target, since the user can switch between them while
        // the window is open; end() closes them in the reverse order.
        m_env.data.contacts().rm.open();
        m_env.data.leads().rm.open();
        // The boxes are filled before wire() connects them: the first item added to an empty box
        // changes its current index, and a handler would take that for a choice of the user.
        fill(window, "?TARGET", kTargetChoices);
        fill(window, "?DELIMITER", kDelimiterChoices);
        fill(window, "?DATEORDER", kDateOrderChoices);
        fill(window, "?MATCH", kMatchChoices);
        fill(window, "?ONMATCH", kOnMatchChoices);
        fill(window, "?TOOLONG", kTooLongChoices);
        fill(window, "?ENCODING", kEncodingChoices);
        // Any other encoding the system's converter knows may be typed.
        if (auto* box = window->control<QComboBox>("?ENCODING")) box->setEditable(true);
        showOptions();
        m_mapping = new QStandardItemModel(this);
        m_preview = new QStandardItemModel(this);
        if (auto* v = m_window->control<QTableView>("?MAPPING")) v->setModel(m_mapping);
        if (auto* v = m_window->control<QTableView>("?PREVIEW")) v->setModel(m_preview);
        wire();
        showSetup();
        // Before the call's own filter, so that the import's read goes before the files.
        m_window->installEventFilter(this);
    }
    // Covers a window destroyed without a Close event; after one, m_ended makes this call do
    // nothing. end() touches no control, because the window is already being torn down here.
    ~ImportFileBinding() override { end(); }

private:
    void wire() {
        // `this` is the connection's context, so Qt breaks the connection when the binding goes. A
        // button the window does not have is skipped.
        auto on = [this](const char* label, auto action) {
            if (auto* b = m_window->control<QPushButton>(label))
                connect(b, &QPushButton::clicked, this, action);
        };
        on("?CHOOSE", [this] {
            ui::chooseFile(m_window, m_env.errors, ui::FileChoice::Open,
                           "Choose the file to import",
                           {"CSV and vCard files (*.csv *.txt *.vcf *.vcard)", "All files (*)"},
                           [self = QPointer(this)](const QString& path, const QString&) {
                               // The answer may come after the window has closed; the QPointer is
                               // null then and the path is dropped.
                               if (!self) return;
                               self->m_window->control<QLineEdit>("?FILE")->setText(path);
                               // setText() does not emit editingFinished, so the file is read
                               // here. When the field later loses the focus, its text equals
                               // m_path and the file is not read a second time.
                               self->readFile();
                           });
        });
        on("?LOADMAPPING", [this] { askMapping(ui::FileChoice::Open); });
        on("?SAVEMAPPING", [this] { askMapping(ui::FileChoice::Save); });
        on("?START", [this] { start(); });
        on("?CANCELRUN", [this] { cancelRun(); });
        on("?REPORT", [this] { askReport(); });
        on("?CLOSE", [this] { m_window->close(); });
        if (auto* file = m_window->control<QLineEdit>("?FILE"))
            connect(file, &QLineEdit::editingFinished, this, [this] {
                // editingFinished also comes when the focus leaves an unchanged field; reading
                // again then would throw away the mapping the user has set.
                if (fileText() != m_path) readFile();
            });
        // Runs the box's own action first and changedSetup() after it, so the mapping and preview
        // are built from the new value. Index -1, a box with nothing chosen, is ignored.
        auto changed = [this](const char* label, auto action) {
            if (auto* box = m_window->control<QComboBox>(label))
                connect(box, &QComboBox::currentIndexChanged, this, [this, action](int i) {
                    if (i < 0) return;
                    action(i);
                    changedSetup();
                });
        };
        changed("?TARGET", [this](int i) {
            m_options.target = i == 0 ? data::FileId::Contacts : data::FileId::Leads;
            // The mapping holds field indexes of the target's definition, which mean other fields
            // in the other file, so it is guessed anew.
            guess();
        });
        changed("?DELIMITER", [this](int i) {
            // The index is used directly in kCsvDelimiters, so that array and kDelimiterChoices
            // must keep the same order. Another delimiter splits the header into other columns,
            // hence the new table and the new guess.
            m_format.delimiter = kCsvDelimiters[size_t(i)];
            openTable();
            guess();
        });
        // Here and in the next three the index is the enum's value: "Day/Month/Year" is item 1 and
        // DateOrder::DayMonthYear is 1. An enum and its choices must be reordered together.
        changed("?DATEORDER", [this](int i) { m_options.dateOrder = DateOrder(i); });
        changed("?MATCH", [this](int i) { m_options.match = MatchRule(i); });
        changed("?ONMATCH", [this](int i) { m_options.onMatch = OnMatch(i); });
        changed("?TOOLONG", [this](int i) { m_options.tooLong = TooLong(i); });
        // This box is editable, so it is followed by its text and not by its index: textActivated
        // for a pick from the list, editingFinished for a typed name. If both come for one choice,
        // chooseEncoding() finds the second name equal to m_encoding and returns.
        if (auto* box = m_window->control<QComboBox>("?ENCODING")) {
            connect(box, &QComboBox::textActivated, this,
                    [this](const QString& name) { chooseEncoding(name.toStdString()); });
            if (QLineEdit* typed = box->lineEdit())
                connect(typed, &QLineEdit::editingFinished, this,
                        [this, typed] { chooseEncoding(typed->text().toStdString()); });
        }
    }

    // The cast gives null for a vCard table and for no table, so both count as having a header.
    bool headerless() const {
        const auto* csv = dynamic_cast<const CsvTable*>(m_table.get());
        return csv && csv->headerless();
    }

    // The file read again in the encoding the user chose.
    void chooseEncoding(const std::string& name) {
        if (m_path.empty() || name == m_encoding) return;
        std::string charset;
        const Encoding e = encodingFromName(name, charset);
        // Only an encoding that is not built in needs the system's converter, so only then is it
        // asked.
        if (e == Encoding::Other && !converterKnows(charset)) {
            m_env.errors.show(kTitle, "The encoding " + name + " is not one this system knows.",
                              runtime::MessageKind::Notice);
            // Puts the name still in use back into the box in place of the refused one.
            showOptions();
            return;
        }
        m_encoding = name;
        // The format must be complete before openTable(), which builds the table from it. The
        // header's text may read differently in the new encoding, so the mapping is guessed again
        // too.
        m_format.encoding = e;
        m_format.charset = charset;
        openTable();
        guess();
        changedSetup();
    }

    std::string fileText() const {
        auto* file = m_window->control<QLineEdit>("?FILE");
        return file ? file->text().trimmed().toStdString() : std::string();
    }
    const data::FileDef& targetDef() { return m_env.data.of(m_options.target).fm.def(); }

    // The file named in ?FILE, its format detected and its mapping guessed.
    void readFile() {
        // The import was built on *m_table, so it goes before the table is reset.
        dropImport();
        // Set even if the file then fails to open: the same text is not tried again each time the
        // field loses the focus, while start() still retries because m_table is null.
        m_path = fileText();
        m_table.reset();
        m_vcard = false;
        if (!m_path.empty()) {
            if (!std::ifstream(m_path, std::ios::binary)) {
                m_env.errors.show(kTitle, "The file %File cannot be opened.",
                                  runtime::MessageKind::Notice, {m_path, {}, {}});
            } else {
                m_vcard = looksLikeVCard(m_path);
                std::ifstream in(m_path, std::ios::binary);
                // Run for a vCard as well: openTable() takes the encoding from this format for
                // both kinds of file.
                m_format = detectCsvFormat(in);
                m_encoding = converterName(m_format.encoding, m_format.charset);
                openTable();
            }
        }
        // Also called with no table, where it empties the mapping left by the previous file.
        guess();
        showOptions();
        showSetup();
    }
    // Builds the table from m_path, m_format and m_vcard as they stand, after dropping the import
    // that was made from the former table. Callers change the format first and call guess()
    // afterwards.
    void openTable() {
        dropImport();
        if (m_path.empty()) return;
        if (!m_vcard) {
            m_table = std::make_unique<CsvTable>(m_path, m_format);
        } else {
            // UTF-16 is found from the file itself; the choice is for values that are not UTF-8.
            const bool eightBit =
                m_format.encoding != Encoding::Utf16Le && m_format.encoding != Encoding::Utf16Be;
            m_table = std::make_unique<VCardTable>(VCardTable::fromFile(
                m_path, eightBit ? converterName(m_format.encoding, m_format.charset) : ""));
        }
    }
    void guess() {
        if (m_table)
            guessOptions(*m_table, m_options);
        else
            m_options.mapping.clear();
        showOptions();  // the date order the file proposes
    }

    // The options changed: a stopped import starts over, and the preview shows them.
    void changedSetup() {
        // Callers have changed m_options or the table already; the import holds the earlier
        // choices and so cannot go on.
        dropImport();
        showSetup();
    }

    // The drop lists from m_options and the file's format, without their signals.
    void showOptions() {
        auto set = [this](const char* label, int index, bool enabled = true) {
            if (auto* box = m_window->control<QComboBox>(label)) {
                // Without the blocker setCurrentIndex() would reach the handlers of wire(), which
                // guess again and come back here, undoing the mapping while it is being shown.
                const QSignalBlocker quiet(box);
                box->setCurrentIndex(index);
                box->setEnabled(enabled);
            }
        };
        set("?TARGET", m_options.target == data::FileId::Leads ? 1 : 0);
        // A delimiter found at position 1 selects item 1; one that is not in the list shows item 0
        // and leaves m_format as it is. The box is disabled for a vCard, which has no delimiter.
        const auto d = std::find(kCsvDelimiters.begin(), kCsvDelimiters.end(), m_format.delimiter);
        set("?DELIMITER", int(d == kCsvDelimiters.end() ? 0 : d - kCsvDelimiters.begin()),
            !m_vcard);
        set("?DATEORDER", int(m_options.dateOrder));
        set("?MATCH", int(m_options.match));
        set("?ONMATCH", int(m_options.onMatch));
        set("?TOOLONG", int(m_options.tooLong));
        if (auto* box = m_window->control<QComboBox>("?ENCODING")) {
            const QSignalBlocker quiet(box);
            box->setCurrentText(q(m_encoding));
        }
    }

    // The mapping step: each column with its field chooser, then the preview.
    void showSetup() {
        auto* view = m_window->control<QTableView>("?MAPPING");
        // The view deletes the old choosers only later: until then they answer to no
        // label and change nothing.
        for (int r = 0; view && r < m_mapping->rowCount(); ++r)
            if (QWidget* old = view->indexWidget(m_mapping->index(r, 1))) {
                old->setObjectName(QString());
                old->blockSignals(true);
            }
        // clear() removes the column headings with the rows, so they are set again.
        m_mapping->clear();
        m_mapping->setHorizontalHeaderLabels({"Column", "Field"});
        const std::vector<std::string> none;
        const std::vector<std::string>& header = m_table ? m_table->header() : none;
        const data::FileDef& def = targetDef();
        const std::vector<int> fields = importableFields(def);
        // Gives each column exactly one entry, which the loop below and the choosers index by
        // column. With 5 columns and 3 entries the last two go to Remarks; surplus entries are cut
        // off, and without a table none remain.
        m_options.mapping.resize(header.size(), kRemarksColumn);
        for (size_t c = 0; c < header.size(); ++c) {
            auto* name = new QStandardItem(q(header[c]));
            name->setEditable(false);
            m_mapping->appendRow({name, new QStandardItem});
            if (!view) continue;
            auto* box = new QComboBox;
            // The label counts from 1 while `c` counts from 0: the first column's chooser is
            // "?FIELD:1".
            box->setObjectName(QString("?FIELD:%1").arg(c + 1));
            box->addItem(kLeftOut, kLeftOutColumn);
            box->addItem(kToRemarks, kRemarksColumn);
            box->addItem(kFirstName, kFirstNameColumn);
            box->addItem(kMiddleName, kMiddleNameColumn);
            box->addItem(kLastName, kLastNameColumn);
            for (int f : fields) box->addItem(q(fieldCaption(def, f)), f);
            const int at = box->findData(m_options.mapping[c]);
            // A mapping to something the list does not offer, such as a hidden field, gives at =
            // -1. The entry becomes left out, and max(-1, 0) shows item 0, which is that same
            // choice, so box and mapping agree.
            if (at < 0) m_options.mapping[c] = kLeftOutColumn;
            box->setCurrentIndex(std::max(at, 0));
            // Connected after the index is set, so building the list triggers nothing.
            connect(box, &QComboBox::currentIndexChanged, this, [this, c, box](int i) {
                if (i < 0 || c >= m_options.mapping.size()) return;
                m_options.mapping[c] = box->itemData(i).toInt();
                // Only the preview is rebuilt: showSetup() would replace the very chooser whose
                // signal is being handled.
                dropImport();
                showPreview();
            });
            // The view takes ownership of the chooser, which is why it is created without a
            // parent.
            view->setIndexWidget(m_mapping->index(int(c), 1), box);
        }
        if (view) {
            view->horizontalHeader()->setStretchLastSection(true);
            view->resizeRowsToContents();
        }
        showPreview();
        const bool proposed =
            m_format.encoding == Encoding::Windows1252 && m_encoding == "WINDOWS-1252";
        // One message is shown, the first that holds: no file, the table's error, the Windows-1252
        // notice, the missing header row. With none of them the label is emptied, which also
        // clears an earlier import's progress.
        if (auto* l = m_window->control<QLabel>("?PROGRESS"))
            l->setText(!m_table ? QString("Choose the file to import.")
                       : !m_table->error().empty()
                           ? "The file cannot be imported: " + q(m_table->error())
                       : proposed ? QString("The file is not UTF-8: it is read as Windows-1252. "
                                            "If the preview shows it wrong, choose its encoding.")
                       : headerless() ? QString("The file has no header row: its columns are "
                                                "guessed from what they hold. Check them.")
                                      : QString());
    }

    void showPreview() {
        m_preview->clear();
        // Having cleared first, a missing or unreadable table leaves an empty preview and not the
        // former file's rows.
        if (!m_table || !m_table->error().empty()) return;
        const data::FileDef& def = targetDef();
        // The reason beside the line, where a refused row's empty values would leave it.
        QStringList headings{"Line", "Refused or cut"};
        // The file's columns that go to a real field; the k...Column values are negative and get
        // no preview column. A mapping of {4, -2, 7} gives shown = {0, 2} and four headings, with
        // the line and the note in front.
        std::vector<size_t> shown;
        for (size_t c = 0; c < m_options.mapping.size(); ++c)
            if (m_options.mapping[c] >= 0) {
                shown.push_back(c);
                headings << q(fieldCaption(def, m_options.mapping[c]));
            }
        m_preview->setHorizontalHeaderLabels(headings);
        for (const PreviewRow& r : previewRows(*m_table, m_options, kPreviewRows)) {
            std::string note = r.refusal;
            // Joins the refusal, the cuts and the kept values with "; " between them and none in
            // front: no refusal, one cut "A" and one kept "B" give "A; B in Remarks".
            for (const std::string& cut : r.cuts) note += (note.empty() ? "" : "; ") + cut;
            for (const std::string& kept : r.kept)
                note += (note.empty() ? "" : "; ") + kept + " in Remarks";
            QList<QStandardItem*> row{new QStandardItem(QString::number(r.line)),
                                      new QStandardItem(q(note))};
            // A refused row has no values stored.
            for (size_t c : shown)
                row << new QStandardItem(c < r.values.size() ? q(r.values[c]) : QString());
            for (QStandardItem* item : row) {
                item->setEditable(false);
                if (!r.refusal.empty()) {
                    item->setForeground(Qt::red);
                    item->setToolTip(q(r.refusal));
                }
            }
            m_preview->appendRow(row);
        }
        if (auto* view = m_window->control<QTableView>("?PREVIEW")) {
            view->resizeColumnsToContents();
            // A long reason would push the values out of sight; its tip holds it whole.
            const int most = view->fontMetrics().averageCharWidth() * 30;
            // Narrowed to 30 average characters at most; a shorter column keeps the width of its
            // contents.
            if (view->columnWidth(1) > most) view->setColumnWidth(1, most);
        }
    }

    void askMapping(ui::FileChoice choice) {
        // The mapping is saved and loaded against the header's names, so without a header there is
        // nothing to tie it to.
        if (!m_table || m_table->header().empty()) {
            m_env.errors.show(kTitle,
                              "Choose the file to import first: a mapping is kept "
                              "by the names of the file's columns.",
                              runtime::MessageKind::Notice);
            return;
        }
        const QString caption =
            choice == ui::FileChoice::Save ? "Save the mapping" : "Load a mapping";
        ui::chooseFile(m_window, m_env.errors, choice, caption, kMappingFilters,
                       [self = QPointer(this), choice](const QString& path, const QString&) {
                           if (self) self->mappingFile(choice, path.toStdString());
                       });
    }
    void mappingFile(ui::FileChoice choice, const std::string& path) {
        // Checked again, as the table may have gone between the question and the answer.
        if (!m_table) return;
        std::string error;
        if (choice == ui::FileChoice::Save) {
            if (!saveImportSetup(path, m_table->header(), m_options, error))
                m_env.errors.show(kTitle, "The mapping could not be saved to %File: " + error,
                                  runtime::MessageKind::Notice, {path, {}, {}});
            return;
        }
        // Loaded into a copy, so that a file that fails half way leaves the current options as
        // they were.
        ImportOptions loaded = m_options;
        if (!loadImportSetup(path, m_table->header(), loaded)) {
            m_env.errors.show(kTitle, "The mapping could not be read from %File.",
                              runtime::MessageKind::Notice, {path, {}, {}});
            return;
        }
        m_options = std::move(loaded);
        // The import goes first, then the boxes and the mapping step are shown from the loaded
        // options; showSetup() also fits the mapping to the file's columns.
        dropImport();
        showOptions();
        showSetup();
    }

    // Starts a new import or goes on with a stopped or cancelled one. Since each change of file or
    // options drops m_import, one that is still here was made with the choices now shown.
    void start() {
        if (m_run.running()) return;  // an import is running
        // Catches a path that was typed but not read yet, and tries again a file that could not be
        // opened before.
        if (fileText() != m_path || !m_table) readFile();
        if (!m_table) {
            // A file that cannot be opened has been told already.
            if (m_path.empty())
                m_env.errors.show(kTitle, "Choose the file to import.",
                                  runtime::MessageKind::Notice);
            return;
        }
        using State = ContactImport::State;
        // A complete import is replaced, so Start after "Complete" runs the file again from its
        // beginning. The import day is set only for a new import; one that goes on keeps the day
        // it began with.
        if (!m_import ||
            (m_import->state() != State::Stopped && m_import->state() != State::Cancelled)) {
            m_options.importDay = m_env.clock.today();
            m_import = std::make_unique<ContactImport>(m_env.data, *m_table, m_options);
        }
        if (!m_import->begin()) return;  // the message has told why; nothing was written
        running(true);
        showProgress();
        m_run.start(
            data::kBatchPause,
            [this] {
                // step() returns false when there is nothing more to do now, whether the import is
                // complete or stopped; finish() then ends the timer from within its own call.
                const bool more = m_import->step(importSlice);
                showProgress();
                if (!more) finish();
            },
            Qt::BusyCursor);
    }

    void cancelRun() {
        if (!m_run.running() || !m_import) return;
        m_import->cancel();  // between two batches: every batch written is whole
        finish();
    }

    // Reached from the last step and from cancelRun(). m_import is kept: the counts shown here,
    // the report and a later Start all need it.
    void finish() {
        m_run.stop();
        running(false);
        showProgress();
    }

    // What can be pressed while an import runs: Cancel, and Close (between batches).
    void running(bool on) {
        for (const char* label :
             {"?FILE", "?CHOOSE", "?TARGET", "?DATEORDER", "?MATCH", "?ONMATCH", "?TOOLONG",
              "?ENCODING", "?MAPPING", "?LOADMAPPING", "?SAVEMAPPING", "?START", "?REPORT"})
            if (QWidget* w = m_window->control(label)) w->setEnabled(!on);
        // Kept out of the list above because the end of a run must not enable it for a vCard.
        if (auto* d = m_window->control("?DELIMITER")) d->setEnabled(!on && !m_vcard);
        if (auto* c = m_window->control("?CANCELRUN")) c->setEnabled(on);
        // Start lost the focus when it was disabled, so it is given back for going on from the
        // keyboard.
        if (!on)
            if (auto* s = m_window->control<QPushButton>("?START")) s->setFocus();
    }

    void showProgress() {
        if (!m_import) return;
        using State = ContactImport::State;
        const ContactImport& i = *m_import;
        // Each row read counts under one of these four results: 5 added, 2 updated, 1 skipped and
        // 1 refused make 9 rows. cut() is not part of the sum and is shown by itself.
        const std::int64_t rows = i.added() + i.updated() + i.skipped() + i.refused();
        QString progress;
        switch (i.state()) {
            case State::Running:
                progress = QString("Importing: %1 rows read ...").arg(rows);
                break;
            case State::Complete:
                progress = QString("Complete: %1 rows read.").arg(rows);
                break;
            case State::Cancelled:
                progress = QString("Cancelled after %1 rows.").arg(rows);
                break;
            case State::Stopped:
                progress = QString("Stopped after %1 rows.").arg(rows);
                break;
            case State::Idle:
                break;
        }
        setText("?PROGRESS", progress);
        setText("?COUNTS", QString("%1 added, %2 updated, %3 skipped as duplicates, "
                                   "%4 refused, %5 cut")
                               .arg(i.added())
                               .arg(i.updated())
                               .arg(i.skipped())
                               .arg(i.refused())
                               .arg(i.cut()));
        QStringList kept;
        for (const auto& [label, count] : i.keptInRemarks())
            kept << QString("%1: %2").arg(q(label)).arg(count);
        setText("?KEPT", kept.isEmpty() ? QString() : "Kept in Remarks: " + kept.join(", "));
        QString stopped;
        // Zero means there is no line to go on from, and the label is then emptied.
        if (i.stoppedAtLine() > 0)
            stopped = QString("Stopped at line %1: press Start to go on from there.")
                          .arg(i.stoppedAtLine());
        setText("?STOPPED", stopped);
    }
    void setText(const char* label, const QString& text) {
        // Called after every slice, so a text that has not changed is not set again.
        if (auto* l = m_window->control<QLabel>(label))
            if (l->text() != text) l->setText(text);
    }

    void askReport() {
        if (!m_import) return;
        ui::chooseFile(m_window, m_env.errors, ui::FileChoice::Save, "Save the report",
                       {"CSV files (*.csv)"},
                       [self = QPointer(this)](const QString& path, const QString&) {
                           if (self) self->saveReport(path.toStdString());
                       });
    }
    void saveReport(const std::string& path) {
        // The import may have been dropped by a change of the options while the file was being
        // chosen.
        if (!m_import) return;
        std::string error;
        if (!m_import->saveReport(path, error))
            m_env.errors.show(kTitle, "The report could not be saved to %File: " + error,
                              runtime::MessageKind::Notice, {path, {}, {}});
        else
            setText("?PROGRESS", "The report was saved to " + q(path) + ".");
    }

    // The options or the file changed: the import starts over, and there is no report.
    void dropImport() {
        // Safe to repeat: with no import it only clears the labels and disables the report, so
        // callers need not check first.
        m_import.reset();
        if (auto* r = m_window->control("?REPORT")) r->setEnabled(false);
        // The counts were the dropped import's; they say nothing of the file now chosen.
        setText("?COUNTS", QString());
        setText("?STOPPED", QString());
    }

    // Closing: the import and its table go before the files are closed.
    void end() {
        if (m_ended) return;
        // Set before anything is released, so the destructor's call after a Close event cannot
        // close the files twice.
        m_ended = true;
        // The timer stops first, because its callback uses m_import; the import goes before the
        // table it was built on, and both before the data files.
        m_run.stop();
        m_import.reset();
        m_table.reset();
        m_env.data.leads().rm.close();
        m_env.data.contacts().rm.close();
        m_env.errors.setProcedure({});
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Close) end();
        // Returning false lets the event through, so the window still closes and other filters see
        // the event too.
        return false;
    }

    patterns::ProcedureEnv& m_env;
    QPointer<ui::Window> m_window;
    std::string m_path;  // the file read, as ?FILE named it
    bool m_vcard = false;
    CsvFormat m_format;
    std::string m_encoding;  // the encoding read in, as the converter names it
    // Declared before m_import, so it is also destroyed after it.
    std::unique_ptr<ImportTable> m_table;
    ImportOptions m_options;
    std::unique_ptr<ContactImport> m_import;
    QStandardItemModel* m_mapping = nullptr;
    QStandardItemModel* m_preview = nullptr;
    ui::BatchRun m_run;
    bool m_ended = false;
};

}  // namespace

ui::Procedure importFile(patterns::ProcedureEnv& env) {
    // Only a reference to `env` is kept, both here and in the binding, so it has to live as long
    // as the window does.
    return [&env](ui::Call& call) {
        env.errors.setProcedure("ImportFile");
        ui::takeRequest(call.thread());
        ui::Window* window = env.builder.build(importFileWindow());
        // No delete is needed, as the window owns the binding. It is made before open(), so the
        // window appears with its boxes filled and its buttons connected.
        new ImportFileBinding(env, window);
        call.open(window);
    };
}

}  // namespace vx::exchange
