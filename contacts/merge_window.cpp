/*
 * Lets the user choose, field by field, which contact's value survives a merge, then carries it
 * out. openMergeWindow() turns texts into numbers and calls mergeContacts(), which reads the
 * records and hands them to a MergeWindow. There m_choice holds one pick per field; each button
 * changes it and calls fill(), which rebuilds the whole table from it. ok() works out the merged
 * record from the same choice and passes it to ContactMerge. Contact indexes, not contact numbers,
 * are used throughout the picks and columns.
 */
#include "contacts/merge_window.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <map>
#include <optional>

#include "data/merge_contacts.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/text.h"

namespace vx::contacts {

namespace {

using storage::Record;

// Each field of a contact as the customer form names it.
const char* fieldName(int column) {
    // Indexed by the column number of the contact file, so the order matters. The assertion checks
    // only the count: 39 names, so REMARKS has to be 38.
    static const char* const names[] = {
        "PID",        "Pri SSN",  "RC Date",     "Lead Cat",  "DOB",      "Co Bor DOB", "Rep",
        "Co Bor SSN", "Employer", "Work Ph",     "Last Call", "RCL Time", "Spouse Wrk", "Status",
        "SID",        "Contact",  "Company",     "Ad1",       "Ad2",      "City",       "State",
        "Zip",        "Ph1",      "Ph1 Ext",     "Ph2",       "Ph2 Ext",  "Fax",        "Fax Ext",
        "Email",      "Salesman", "Lead",        "User 3",    "User 4",   "User 5",     "User 6",
        "Imported",   "Memo",     "Status Memo", "Remarks",
    };
    static_assert(std::size(names) == data::con::REMARKS + 1);
    return column >= 0 && column <= data::con::REMARKS ? names[column] : "";
}

// A value as the list shows it: dates and times through their pictures, a memo's first
// line (all of it in the cell's tip).
QString shown(const data::FieldDef& f, const storage::Value& v) {
    static const runtime::Picture date = runtime::Picture::literal("@d2");
    static const runtime::Picture time = runtime::Picture::literal("@T3");
    const runtime::Picture* picture = f.type == data::FieldType::Date   ? &date
                                      : f.type == data::FieldType::Time ? &time
                                                                        : nullptr;
    // An empty number, date or time becomes a blank cell instead of a formatted zero. Text goes
    // on, as trimming already leaves it blank.
    if (f.type != data::FieldType::Text && !f.isMemo() && data::emptyValue(v)) return {};
    QString s = QString::fromStdString(
        runtime::trimRight(runtime::displayText(storage::valueOf(v, f.places), picture)));
    if (f.isMemo()) {
        // "Called" followed by a second line is shown as "Called ..."; a memo of one line is shown
        // as it is.
        const qsizetype line = s.indexOf('\n');
        if (line >= 0) s = s.left(line) + QStringLiteral(" ...");
    }
    return s;
}

// The untrimmed text with all its lines; a value that is not text gives no tip.
QString tip(const storage::Value& v) {
    const auto* text = std::get_if<std::string>(&v);
    return text ? QString::fromStdString(*text) : QString();
}

// Gives 0 when the PID does not hold an integer.
std::int64_t pidOf(const Record& r) {
    const auto* n = std::get_if<std::int64_t>(&r.values[data::con::PID]);
    return n ? *n : 0;
}

// A child of its window and deleted with it. Table rows are field numbers, and columns from the
// third on are indexes into m_contacts.
class MergeWindow : public QObject {
public:
    MergeWindow(patterns::ProcedureEnv& env, ui::Call& call, ui::Window* window,
                std::vector<Record> contacts)
        : QObject(window),
          m_env(env),
          m_call(call),
          m_window(window),
          m_merge(env.data, env.clock),
          m_contacts(std::move(contacts)) {
        m_list = window->control<QTableView>("?FIELDS");
        m_status = window->control<QLabel>("?STATUS");
        m_model = new QStandardItemModel(this);
        if (m_list) {
            m_list->setModel(m_model);
            m_list->setSelectionBehavior(QAbstractItemView::SelectItems);
            m_list->setSelectionMode(QAbstractItemView::SingleSelection);
            m_list->installEventFilter(this);
            connect(m_list, &QTableView::doubleClicked, this, [this] { useValue(); });
        }
        // A button the window does not have is passed over, so its action is simply not offered.
        auto on = [this](const char* label, auto action) {
            if (auto* b = m_window->control<QPushButton>(label))
                connect(b, &QPushButton::clicked, this, action);
        };
        on("?USE", [this] { useValue(); });
        on("?JOIN", [this] { join(); });
        on("?KEEP", [this] { keepColumn(); });
        on("?OK", [this] { ok(); });
        on("?CANCEL", [this] {
            m_call.answer(ui::RespCancelled);
            m_window->close();
        });
        m_window->setEscapeButton(m_window->control<QPushButton>("?CANCEL"));
        // Index 0 is the lowest number, since mergeContacts() sorts the numbers before reading.
        m_choice = data::proposeMerge(m_contacts, 0);
        fill();
        if (m_list) {
            // Has to come after fill(), as the model has no cells before it. Row 1 is the first
            // field after PID, which cannot be picked, and column 2 is the first contact.
            m_list->setCurrentIndex(m_model->index(1, 2));
            m_list->setFocus();
        }
    }

private:
    static constexpr int kFirstContactColumn = 2;

    // Which contact the highlighted cell's column is, or -1.
    int currentContact() const {
        if (!m_list || !m_list->currentIndex().isValid()) return -1;
        // The first two columns, "Field" and "Merged", belong to no contact and give -1; column 3
        // gives contact 1.
        const int c = m_list->currentIndex().column() - kFirstContactColumn;
        return c >= 0 && c < int(m_contacts.size()) ? c : -1;
    }
    int currentField() const {
        // The row is the field number because fill() adds one row per column of the file, in
        // order.
        return m_list && m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_list && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            useValue();
            // Space is consumed here, so the table does not also act on it; other keys go through.
            return true;
        }
        return false;
    }

    void useValue() {
        const int field = currentField(), contact = currentContact();
        // PID is not picked like a value: the surviving number changes only through keepColumn().
        if (field < 0 || contact < 0 || field == data::con::PID) return;
        // With the cursor on row 15, column 3, field 15 takes its value from contact 1.
        m_choice.pick[size_t(field)] = contact;
        // Kept apart from m_choice so that ok() can put the user's own picks back after a new
        // proposal.
        m_userPicks[field] = contact;
        fill();
    }

    void join() {
        const int field = currentField();
        // Only memo fields can be joined; elsewhere the button does nothing.
        if (field < 0 || !data::contactsDef().field(field).isMemo()) return;
        m_choice.pick[size_t(field)] = data::kJoined;
        m_userPicks[field] = data::kJoined;
        fill();
    }

    // The contact of the highlighted column is kept instead: the values proposed again.
    void keepColumn() {
        const int contact = currentContact();
        // Choosing the contact already kept changes nothing, so the picks made so far survive.
        if (contact < 0 || contact == m_choice.kept) return;
        m_choice = data::proposeMerge(m_contacts, contact);
        // The new proposal starts from another contact, so the earlier picks are dropped with the
        // old one; otherwise ok() could bring them back later.
        m_userPicks.clear();
        fill();
    }

    void fill() {
        // clear() below drops the current cell, so its place is remembered first. Only the row and
        // column numbers are used afterwards, to make a fresh index.
        const QModelIndex at = m_list ? m_list->currentIndex() : QModelIndex();
        const data::FileDef& def = data::contactsDef();
        m_model->clear();
        QStringList headers{QStringLiteral("Field"), QStringLiteral("Merged")};
        for (size_t i = 0; i < m_contacts.size(); ++i) {
            const QString pid = QString::number(pidOf(m_contacts[i]));
            headers << (int(i) == m_choice.kept ? pid + QStringLiteral(" (kept)") : pid);
        }
        m_model->setHorizontalHeaderLabels(headers);
        Record merged;
        std::string refused;
        m_refused.clear();
        // When the choice is refused, merged is not read: the "Merged" column stays without values
        // and the reason goes to the status line.
        if (!data::mergedValues(m_contacts, m_choice, merged, refused))
            m_refused = QString::fromStdString(refused);
        for (int col = 0; col < def.columnCount(); ++col) {
            const data::FieldDef& f = def.field(col);
            QList<QStandardItem*> row;
            auto cell = [](const QString& text, bool picked) {
                auto* item = new QStandardItem(text);
                item->setEditable(false);
                if (picked) {
                    QFont font = item->font();
                    font.setBold(true);
                    item->setFont(font);
                }
                return item;
            };
            row << cell(QString::fromUtf8(fieldName(col)), false);
            const int pick = m_choice.pick[size_t(col)];
            QString result = m_refused.isEmpty() ? shown(f, merged.values[size_t(col)]) : QString();
            if (pick == data::kJoined) result = QStringLiteral("[joined] ") + result;
            row << cell(result, false);
            if (f.isMemo() && m_refused.isEmpty())
                row.back()->setToolTip(tip(merged.values[size_t(col)]));
            for (size_t i = 0; i < m_contacts.size(); ++i) {
                const storage::Value& v = m_contacts[i].values[size_t(col)];
                // A single pick makes one cell bold. A joined memo makes bold each contact's cell
                // that is not empty, as those are the parts that go in.
                const bool picked =
                    pick == int(i) || (pick == data::kJoined && !data::emptyValue(v));
                row << cell(shown(f, v), picked);
                if (f.isMemo()) row.back()->setToolTip(tip(v));
            }
            m_model->appendRow(row);
        }
        if (m_list) {
            m_list->horizontalHeader()->setStretchLastSection(true);
            if (at.isValid()) m_list->setCurrentIndex(m_model->index(at.row(), at.column()));
        }
        if (m_status)
            m_status->setText(m_refused.isEmpty()
                                  ? QStringLiteral("Space or \"Use This Value\" takes the "
                                                   "highlighted value; bold is what is kept.")
                                  : m_refused);
    }

    void ok() {
        Record merged;
        std::string refused;
        // Worked out again rather than taken from fill(), which keeps only the reason for a
        // refusal. On a refusal the window stays open for another choice.
        if (!data::mergedValues(m_contacts, m_choice, merged, refused)) {
            m_env.errors.show("Merge Not Possible", refused, runtime::MessageKind::Notice);
            return;
        }
        // Gets the contacts as they were read along with the result; a Changed answer leads to the
        // new reading below.
        const data::Outcome o = m_merge.merge(m_contacts, merged);
        if (o == data::Outcome::Ok) {
            m_call.answer(ui::RespCompleted);
            m_window->close();
            return;
        }
        // After any other failure the window stays as it is, with the user's choices intact.
        if (o != data::Outcome::Changed) return;
        // As a form does: the records as they are now, proposed again but for the values
        // the user picked.
        std::vector<std::int64_t> pids;
        for (const Record& r : m_contacts) pids.push_back(pidOf(r));
        std::vector<Record> again;
        // If the contacts can no longer all be read there is nothing left to merge, so the window
        // closes as cancelled.
        if (m_merge.read(pids, again) != data::Outcome::Ok) {
            m_call.answer(ui::RespCancelled);
            m_window->close();
            return;
        }
        m_contacts = std::move(again);
        // The same numbers were asked for in the same order, so the kept index and the indexes in
        // m_userPicks are carried over to the new records.
        m_choice = data::proposeMerge(m_contacts, m_choice.kept);
        for (const auto& [field, pick] : m_userPicks) m_choice.pick[size_t(field)] = pick;
        fill();
    }

    patterns::ProcedureEnv& m_env;
    ui::Call& m_call;
    QPointer<ui::Window> m_window;
    data::ContactMerge m_merge;
    // Its order gives the contact indexes used by m_choice, m_userPicks and the table columns.
    std::vector<Record> m_contacts;
    data::MergeChoice m_choice;
    std::map<int, int> m_userPicks;  // field: the contact (or kJoined) the user chose
    QPointer<QTableView> m_list;
    QPointer<QLabel> m_status;
    QStandardItemModel* m_model = nullptr;
    // Empty while the current choice can be merged; fill() sets it anew each time.
    QString m_refused;
};

}  // namespace

// The numbers are moved into the procedure, but env is held by reference and must outlive it.
ui::Procedure mergeContacts(patterns::ProcedureEnv& env, std::vector<std::int64_t> pids) {
    return [&env, pids = std::move(pids)](ui::Call& call) mutable {
        ui::takeRequest(call.thread());
        env.errors.setProcedure("MergeContacts");
        // The lowest number is kept at first: the oldest record of the person.
        std::sort(pids.begin(), pids.end());
        std::vector<Record> contacts;
        {
            data::ContactMerge reader(env.data, env.clock);
            // Nothing has been built yet, so a failed read leaves no window behind.
            if (reader.read(pids, contacts) != data::Outcome::Ok) return;  // after its message
        }
        ui::Window* window = env.builder.build(mergeContactsWindow());
        new MergeWindow(env, call, window, std::move(contacts));
        call.open(window);
    };
}

bool openMergeWindow(patterns::ProcedureEnv& env, ui::Call& caller, const QStringList& pids,
                     ui::Continuation then) {
    std::vector<std::int64_t> numbers;
    for (const QString& p : pids) {
        bool ok = false;
        const qlonglong n = p.trimmed().toLongLong(&ok);
        // Texts that are not numbers are dropped: " 15" counts as 15, while "12" and "x" together
        // leave one number, too few to merge.
        if (ok) numbers.push_back(n);
    }
    if (numbers.size() < 2) return false;
    if (numbers.size() > kMergeMost) {
        // A chain of close names can group thousands; the window shows a column a contact.
        env.errors.show("Merge Not Possible",
                        "These are " + std::to_string(numbers.size()) +
                            " contacts; a merge takes at most " + std::to_string(kMergeMost) +
                            " at a time. Choose a pair of them, or fewer contacts.",
                        runtime::MessageKind::Notice);
        return false;
    }
    // The result of call() is passed on, so the caller learns whether the window was really
    // opened.
    return caller.call(mergeContacts(env, std::move(numbers)), std::move(then));
}

}  // namespace vx::contacts
