/*
 * Feeds a combo box from a keyed file through a window of records that slides and grows. The rows
 * held are one unbroken stretch of the view in key order, and two flags tell whether the file may
 * go on before or after it. Fetching extends the stretch from its first or last record, while
 * centring throws it away and reads another around a text. The key filter and the popup's scroll
 * bar, both tied on by attach, decide when either happens.
 */
#include "contacts/category_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <cctype>

#include "data/field_ids.h"
#include "platform/runtime/text.h"

namespace vx::contacts {

namespace {

// Entries a read brings: a popup's worth and more, never the file.
constexpr int kPage = 100;

// Compares byte by byte; the casts are needed because tolower is undefined for a negative char. An
// empty prefix matches everything, which is why holdsStartOf rules it out beforehand.
bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Typed letters and arrow keys on the box (and in its popup) read where they lead.
class Keys : public QObject {
public:
    Keys(QComboBox* box, CategoryList* list) : QObject(box), m_box(box), m_list(list) {}

protected:
    // Answering true swallows the key; false lets the box or popup act on it, after any rows it
    // needs have been read.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const int row = m_box->currentIndex();
        // With 100 rows read and row 99 current, Down would have nowhere to go; the fetch appends
        // from row 100 on before the box handles the key.
        if (key->key() == Qt::Key_Down && row == m_list->rowCount() - 1 &&
            m_list->canFetchMore({})) {
            m_list->fetchMore({});
            return false;  // the box moves on into what was read
        }
        // Rows inserted in front push the current entry down: after a page of 100 it stands at row
        // 100, and the box's own Up then goes to 99.
        if (key->key() == Qt::Key_Up && row == 0 && !m_list->atStart()) {
            m_list->fetchBefore();
            return false;
        }
        const QString text = key->text();
        if (text.isEmpty() || !text[0].isPrint() ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // The pause is measured from the previous letter, as the timer restarts at each one. "s"
        // and a quick "e" look for "se"; after a longer pause "e" begins a new search.
        if (!m_typing.isValid() || m_typing.elapsed() > QApplication::keyboardInputInterval())
            m_typed.clear();
        m_typing.start();
        m_typed += text.toStdString();
        // Nothing starts so: the entry shown before stays, and so does what was read.
        if (!m_list->holdsStartOf(m_typed)) return true;
        const int found = m_list->centreOn(m_typed);
        // centreOn has reset the model, which loses the box's current entry, so it is set again by
        // its new row.
        m_box->setCurrentIndex(found);
        if (m_box->view()->isVisible()) {  // the popup's highlight goes there too
            m_box->view()->setCurrentIndex(m_list->index(found));
            m_box->view()->scrollTo(m_list->index(found), QAbstractItemView::PositionAtCenter);
        }
        // setCurrentIndex alone does not emit activated, so it is emitted here for a typed choice
        // to be heard like one picked from the popup.
        emit m_box->activated(found);
        return true;
    }

private:
    QComboBox* m_box;
    CategoryList* m_list;
    QElapsedTimer m_typing;
    std::string m_typed;
};

}  // namespace

// Without a file or a working view the list stays empty. Even with one it starts empty with
// m_atEnd set, so canFetchMore answers false until centreOn or rowOf has read the first rows.
CategoryList::CategoryList(storage::DataFile* file, QObject* parent)
    : QAbstractListModel(parent), m_file(file) {
    if (!m_file) return;
    storage::ViewSpec viewSpec;
    viewSpec.key = data::cat::KeyDesc;
    viewSpec.withMemos = false;
    storage::Error e;
    m_view = m_file->view(viewSpec, e);
    if (!e.ok()) m_view.reset();
}

CategoryList::~CategoryList() = default;

int CategoryList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CategoryList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return QString::fromStdString(description(index.row()));
}

std::string CategoryList::description(int row) const {
    if (row < 0 || row >= int(m_rows.size())) return {};
    return runtime::trimRight(m_rows[size_t(row)].text(data::cat::DESC));
}

bool CategoryList::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_view && !m_atEnd;
}

void CategoryList::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    std::vector<storage::Record> page;
    // A page shorter than kPage marks the end. When exactly 100 entries remain, it takes one
    // further, empty read to find that out.
    const storage::Error e =
        m_rows.empty() ? m_view->first(kPage, page) : m_view->after(m_rows.back(), kPage, page);
    // An unreadable file shows what was read before the error.
    m_atEnd = !e.ok() || int(page.size()) < kPage;
    if (page.empty()) return;
    // The last row is inclusive: 37 entries read after 100 held are rows 100 to 136.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size()) - 1);
    for (auto& r : page) m_rows.push_back(std::move(r));
    endInsertRows();
}

bool CategoryList::fetchBefore() {
    if (!m_view || m_atStart || m_rows.empty()) return false;
    std::vector<storage::Record> page;
    const storage::Error e = m_view->before(m_rows.front(), kPage, page);
    // An error counts as the start too, so that scrolling does not repeat a failing read.
    m_atStart = !e.ok() || int(page.size()) < kPage;
    if (page.empty()) return false;
    beginInsertRows({}, 0, int(page.size()) - 1);
    m_rows.insert(m_rows.begin(), std::make_move_iterator(page.begin()),
                  std::make_move_iterator(page.end()));
    endInsertRows();
    return true;
}

// Builds a record to seek with: each column gets a value of its kind, so that DESC can be set at
// its own index. Needs m_file, which the callers ensure by testing m_view first.
storage::Record CategoryList::blank(const std::string& desc) const {
    storage::Record r;
    for (const auto& c : m_file->def().columns) {
        if (c.type == storage::ColumnType::Integer)
            r.values.emplace_back(std::int64_t(0));
        else
            r.values.emplace_back(std::string());
    }
    r.values[size_t(data::cat::DESC)] = desc;
    return r;
}

// Every row may change, hence a reset instead of inserts. The flags are set before endResetModel,
// since a view may ask for more rows as soon as it hears of the reset.
void CategoryList::replace(std::vector<storage::Record> before, std::vector<storage::Record> from,
                           bool fromStart, bool toEnd) {
    beginResetModel();
    m_rows = std::move(before);
    for (auto& r : from) m_rows.push_back(std::move(r));
    m_atStart = fromStart;
    m_atEnd = toEnd;
    endResetModel();
}

int CategoryList::centreOn(const std::string& text) {
    if (!m_view) return -1;
    std::vector<storage::Record> from, before;
    storage::Error e =
        text.empty() ? m_view->first(kPage, from) : m_view->seek(blank(text), 1, kPage, from);
    if (!e.ok()) return -1;
    if (from.empty()) {  // past the last entry: the last page
        e = m_view->last(kPage, from);
        replace({}, e.ok() ? std::move(from) : std::vector<storage::Record>{}, false, true);
        // Fewer entries than a page means the last page is the whole file, so there is nothing
        // before it.
        m_atStart = int(m_rows.size()) < kPage;
        return -1;
    }
    bool fromStart = text.empty();
    if (!fromStart) {
        // Read from the first record found, not from the typed text, so that the two parts join
        // without a gap or a repeat. With 50 entries before it the one sought is row 50; with only
        // 12 it is row 12 and the start is reached.
        e = m_view->before(from.front(), kPage / 2, before);
        fromStart = !e.ok() || int(before.size()) < kPage / 2;
        if (!e.ok()) before.clear();
    }
    // Both sizes are taken before replace, which moves the vectors away.
    const int row = int(before.size());
    const bool toEnd = int(from.size()) < kPage;
    replace(std::move(before), std::move(from), fromStart, toEnd);
    return row;
}

// One record is enough: if the first entry at or after the prefix does not start with it, no later
// one in key order does.
bool CategoryList::holdsStartOf(const std::string& prefix) {
    std::vector<storage::Record> one;
    return m_view && !prefix.empty() && m_view->seek(blank(prefix), 1, 1, one).ok() &&
           !one.empty() &&
           startsWithNoCase(runtime::trimRight(one[0].text(data::cat::DESC)), prefix);
}

int CategoryList::rowOf(const std::string& text) {
    const std::string wanted = runtime::trimRight(text);
    // Already read (the form shows the contact again): the list stays where it is.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (description(int(i)) == wanted) return int(i);
    // No category selects no row, but the first page is still read so that the popup has entries
    // to offer.
    if (wanted.empty()) {
        if (m_rows.empty()) centreOn({});
        return -1;
    }
    const int row = centreOn(wanted);
    // centreOn may land on the next entry or on another case of the text: "Hot" asked for and
    // "HOT" found gives -1.
    return row >= 0 && description(row) == wanted ? row : -1;
}

CategoryList* CategoryList::attach(QComboBox* box, storage::DataFile* file) {
    auto* list = new CategoryList(file, box);
    box->setModel(list);
    auto* keys = new Keys(box, list);
    box->installEventFilter(keys);
    box->view()->installEventFilter(keys);
    // Scrolled to the top of what was read, the popup reads the page before and keeps
    // the entry it showed at the top.
    QAbstractItemView* view = box->view();
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, list,
                     [list, view](int value) {
                         if (value != view->verticalScrollBar()->minimum() || list->atStart())
                             return;
                         const int before = list->rowCount();
                         if (!list->fetchBefore()) return;
                         // If 150 rows became 250, the entry that was at row 0 is now row 100, and
                         // it is put back at the top.
                         view->scrollTo(list->index(list->rowCount() - before),
                                        QAbstractItemView::PositionAtTop);
                     });
    return list;
}

}  // namespace vx::contacts
