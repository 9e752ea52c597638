#include "patterns/browse_pattern.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <optional>

#include "data/data_messages.h"

namespace vx::patterns {

namespace {
// Whether a window's rows can be seen: shown, and neither it nor its frame minimized.
bool shownOnScreen(const QWidget* w) {
    return w->isVisible() && !w->isMinimized() && !w->window()->isMinimized();
}
}  // namespace

BrowsePattern::BrowsePattern(ui::Call& call, ui::Window* window, data::DataFiles::Set& file,
                             runtime::ErrorManager& errors, BrowseSettings settings)
    : QObject(window),
      m_call(call),
      m_window(window),
      m_file(file),
      m_errors(errors),
      m_settings(std::move(settings)) {
    m_errors.setProcedure(m_settings.procedure);
    m_request = ui::takeRequest(call.thread());
    m_file.rm.open();

    auto* table = window->control<QTableView>(m_settings.list);
    Q_ASSERT(table);
    m_list = new ui::BrowseList(*window, table);
    std::vector<ui::BrowseColumn> columns;
    if (const ui::ControlDef* def = window->definition().control(m_settings.list)) {
        for (const ui::ColumnDef& c : def->columns) {
            if (const int field = m_file.buffer.indexOf(c.field.toStdString()); field >= 0) {
                const data::FieldDef& fd = m_file.buffer.def().field(field);
                columns.push_back({c, field, fd.type == data::FieldType::Decimal ? fd.places : 0});
            } else {
                columns.push_back({c, -1, 0});
            }
        }
    }
    m_list->setColumns(std::move(columns));
    m_list->setReadErrorHandler([this](const storage::Error& e) {
        data::show(m_errors, data::Msg::RecordRetrieval, m_file.fm.fields(e));
    });
    // Before the call's own filter is installed, so that the thread manager decides first
    // whether the window may close at all (not while its form is open).
    window->installEventFilter(this);
}

BrowsePattern::~BrowsePattern() {
    end();
    // The list's behaviour goes with the pattern, which its window deletes first: its
    // filters would otherwise see the list's own children go after the list itself.
    delete m_list.data();
}

void BrowsePattern::end() {
    if (m_ended) return;
    m_ended = true;
    m_watch.reset();
    m_file.rm.close();
    m_errors.setProcedure({});
}

bool BrowsePattern::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Close && !m_inForm) end();
    if (m_stale && !m_ended && m_window && (watched == m_window || watched == m_window->window()) &&
        (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange) &&
        shownOnScreen(m_window))
        followNow();
    // In select mode a double click picks the row instead of pressing Change.
    if (m_selecting && m_list->list() && watched == m_list->list()->viewport() &&
        event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex at = m_list->list()->indexAt(mouse->position().toPoint());
            if (at.isValid()) {
                m_list->setCurrentRow(at.row());
                selectHighlighted();
            }
        }
        return true;
    }
    return false;
}

void BrowsePattern::addOrder(BrowseOrderDef order) { m_orders.push_back(std::move(order)); }

void BrowsePattern::mapTab(int tab, int order) { m_tabs.emplace_back(tab, order); }

void BrowsePattern::open() {
    const bool view = m_request == ui::ReqView;
    auto* insert = m_window->control<QPushButton>(m_settings.insert);
    auto* change = m_window->control<QPushButton>(m_settings.change);
    auto* remove = m_window->control<QPushButton>(m_settings.remove);
    m_hasUpdateControls = insert || change || remove;
    m_list->setControls(insert, change, remove);
    m_list->setActionsEnabled(!view && m_hasUpdateControls);
    // A pick list has nothing to insert, change or delete: no popup either.
    if (!m_hasUpdateControls) m_list->list()->setContextMenuPolicy(Qt::NoContextMenu);
    m_select = m_window->control<QPushButton>(m_settings.select);
    m_selecting = m_request == ui::ReqSelect && m_select;
    if (m_select) {
        m_select->setVisible(m_selecting);
        if (m_selecting) {
            connect(m_select, &QPushButton::clicked, this, [this] { selectHighlighted(); });
            connect(m_list, &ui::BrowseList::currentChanged, this, &BrowsePattern::updateSelect);
            for (auto signal :
                 {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
                connect(&m_list->model(), signal, this, &BrowsePattern::updateSelect);
            // After the list's own filter, so that this one sees the double click first.
            m_list->list()->viewport()->installEventFilter(this);
        }
        updateSelect();
    }
    m_list->setActionHandler([this](ui::BrowseAction a) { act(a); });
    if (auto* close = m_window->control<QPushButton>(m_settings.close)) {
        connect(close, &QPushButton::clicked, this, [this] {
            m_call.answer(ui::RespCancelled);
            m_window->close();
        });
        m_window->setEscapeButton(close);
    }

    auto orderForTab = [this](int tab) {
        for (auto [t, o] : m_tabs)
            if (t == tab) return o;
        return tab >= 0 && tab < int(m_orders.size()) ? tab : 0;
    };
    auto* sheet = m_window->control<QTabWidget>(m_settings.sheet);
    if (sheet) {
        connect(sheet, &QTabWidget::currentChanged, this,
                [this, orderForTab](int tab) { selectOrder(orderForTab(tab)); });
        // A click on a column's heading selects the tab whose key that column leads.
        QHeaderView* header = m_list->list()->horizontalHeader();
        header->setSectionsClickable(true);
        connect(header, &QHeaderView::sectionClicked, this, [this, sheet, orderForTab](int at) {
            const auto& columns = m_list->model().columns();
            if (at < 0 || at >= int(columns.size()) || columns[size_t(at)].column < 0) return;
            // Of the tabs the column's field leads, the one named as the heading is
            // ("Lead Cat" rather than "Hot Lead"), else the first.
            const QString heading =
                m_list->list()->model()->headerData(at, Qt::Horizontal).toString().trimmed();
            int chosen = -1;
            for (int tab = 0; tab < sheet->count(); ++tab) {
                if (!sheet->isTabEnabled(tab) || !sheet->isTabVisible(tab) ||
                    leadingField(orderForTab(tab)) != columns[size_t(at)].column)
                    continue;
                if (chosen < 0) chosen = tab;
                if (QString(sheet->tabText(tab))
                        .remove('&')
                        .compare(heading, Qt::CaseInsensitive) == 0)
                    chosen = tab;
            }
            if (chosen >= 0) sheet->setCurrentIndex(chosen);
            showOrderColumn();  // a column without a key keeps the indicator where it was
        });
    }

    m_call.open(m_window);
    // The frame (or the window itself) minimized shows nothing either; its restoring is
    // told to the frame alone.
    if (QWidget* top = m_window->window(); top != m_window.data()) top->installEventFilter(this);
    // Before the first read, so that what another station writes after it is told.
    m_watch = m_file.watch.watch([this] { followElsewhere(); });
    // Opened to show a record (the one in the buffer): the list is read around it.
    const storage::Record shown = m_file.buffer.record();
    selectOrder(sheet ? orderForTab(sheet->currentIndex()) : 0);
    if (view && shown.position != 0) highlight(shown);
    m_list->list()->setFocus();
}

void BrowsePattern::followElsewhere() {
    if (m_ended || !m_window) return;
    if (!shownOnScreen(m_window)) {
        m_stale = true;  // costs nothing until it is shown
        return;
    }
    followNow();
}

void BrowsePattern::followNow() {
    m_stale = false;
    std::optional<storage::Record> anchor;
    if (const storage::Record* current = m_list->currentRecord()) {
        anchor = *current;
        // Read by its position: another station may have moved it in the order. The read
        // goes into a record of its own, as a form may be working in the buffer.
        storage::Record now;
        storage::DataFile* file = m_file.fm.isOpenOnDisk() ? m_file.fm.file() : nullptr;
        storage::View* view = m_list->model().view();
        if (file && view && file->reget(current->position, now).ok() &&
            view->contains(now.position))
            anchor = std::move(now);
    }
    reread(anchor ? &*anchor : nullptr);
}

void BrowsePattern::highlight(const storage::Record& record) { reread(&record); }

void BrowsePattern::selectOrder(int order) {
    if (order < 0 || order >= int(m_orders.size())) return;
    m_order = order;
    if (installView(order)) m_list->fillFirst();
    showOrderColumn();
}

int BrowsePattern::leadingField(int order) const {
    if (order < 0 || order >= int(m_orders.size())) return -1;
    const auto& keys = m_file.buffer.def().keys;
    const int key = m_orders[size_t(order)].key;
    if (key < 0 || key >= int(keys.size()) || keys[size_t(key)].components.empty()) return -1;
    return keys[size_t(key)].components.front().field;
}

void BrowsePattern::showOrderColumn() {
    // The heading of the column the list is ordered by carries the sort indicator.
    QHeaderView* header = m_list->list()->horizontalHeader();
    const auto& columns = m_list->model().columns();
    const int field = leadingField(m_order);
    int at = -1;
    for (size_t i = 0; i < columns.size() && at < 0; ++i)
        if (field >= 0 && columns[i].column == field) at = int(i);
    header->setSortIndicatorShown(at >= 0);
    if (at >= 0) header->setSortIndicator(at, Qt::AscendingOrder);
}

std::vector<storage::Value> currentRange(const BrowseOrderDef& order) {
    return order.range ? order.range() : std::vector<storage::Value>{};
}

storage::ViewSpec listViewSpec(const BrowseOrderDef& order,
                               const std::vector<storage::Value>& range) {
    storage::ViewSpec viewSpec;
    viewSpec.key = order.key;
    viewSpec.filter = order.filter;
    viewSpec.rangeEqual = range;
    viewSpec.withMemos = false;
    return viewSpec;
}

storage::ViewSpec listViewSpec(const BrowseOrderDef& order,
                               const std::vector<storage::Value>& range,
                               const data::FileDef& file) {
    storage::ViewSpec viewSpec = listViewSpec(order, range);
    // The list tells a record changed under its highlight by its values and its version.
    // Where it reads every column, the values tell it all (a rewrite that changes no value
    // keeps the version), and a key holding every column reads its rows from the index.
    const auto& columns = file.table.columns;
    // Asks for the version only when the file has a memo column: memos are left out of the rows,
    // so a change to one alone would not show in the values.
    viewSpec.withVersion = std::any_of(columns.begin(), columns.end(),
                                       [](const storage::ColumnDef& c) { return c.memo; });
    return viewSpec;
}

// Builds, once per order, the parts that do not depend on its range. The reference points into
// m_prepared, so it must not be held across a resize.
BrowsePattern::Prepared& BrowsePattern::prepared(int order) {
    if (m_prepared.size() < m_orders.size()) m_prepared.resize(m_orders.size());
    Prepared& p = m_prepared[size_t(order)];
    if (p.made) return p;
    const BrowseOrderDef& def = m_orders[size_t(order)];
    const data::KeyDef& key = m_file.fm.def().keys.at(size_t(def.key));
    data::RecordBuffer blank(m_file.fm.def());
    blank.clear();
    p.order.blank = blank.record();
    // A locator on the key's second field, i = 1, gets locatorComponents 2, the count of key
    // fields up to and including it. A locatorField of -1, as brwIssue gives KeyNum, matches no
    // component and leaves both members as they were.
    for (size_t i = 0; i < key.components.size(); ++i)
        if (key.components[i].field == def.locatorField) {
            p.order.locatorColumn = def.locatorField;
            p.order.locatorComponents = int(i) + 1;
        }
    p.order.estimate = def.estimate;
    p.made = true;
    return p;
}

bool BrowsePattern::installView(int order) {
    const BrowseOrderDef& def = m_orders[size_t(order)];
    const data::KeyDef& key = m_file.fm.def().keys.at(size_t(def.key));
    Prepared& p = prepared(order);
    std::vector<storage::Value> range = currentRange(def);

    auto orderFor = [&] {
        ui::BrowseOrder bo = p.order;
        for (size_t i = 0; i < range.size() && i < key.components.size(); ++i)
            bo.blank.values[size_t(key.components[i].field)] = range[i];
        const size_t lead = std::min(range.size(), key.components.size() - 1);
        bo.estimateColumn = key.components[lead].field;
        return bo;
    };
    auto install = [&](std::unique_ptr<storage::View> v, ui::BrowseOrder bo) {
        ui::BrowseOrder previous;
        std::unique_ptr<storage::View> old =
            m_list->setView(std::move(v), std::move(bo), &previous);
        if (old && m_viewOrder >= 0) {
            Prepared& was = m_prepared[size_t(m_viewOrder)];
            was.view = std::move(old);
            was.range = m_range;
            was.viewOrder = std::move(previous);
        }
        m_viewOrder = order;
        m_range = range;
    };
    if (m_file.fm.ensureOpen() != data::Outcome::Ok || !m_file.fm.file()) {
        install(nullptr, orderFor());
        return false;
    }
    if (p.view && p.range == range) {
        std::optional<ui::BrowseOrder> kept = std::exchange(p.viewOrder, std::nullopt);
        install(std::move(p.view), kept ? std::move(*kept) : orderFor());
        return true;
    }
    storage::Error e;
    std::unique_ptr<storage::View> v =
        m_file.fm.file()->view(listViewSpec(def, range, m_file.fm.def()), e);
    if (!e.ok() || !v) {
        data::show(m_errors, data::Msg::RecordRetrieval, m_file.fm.fields(e));
        install(nullptr, orderFor());
        return false;
    }
    install(std::move(v), orderFor());
    return true;
}

void BrowsePattern::reread(const storage::Record* anchor) {
    // The anchor is copied before installView can replace the view, so the refill does not depend
    // on a record the list may have dropped by then.
    std::optional<storage::Record> at;
    if (anchor)
        at = *anchor;
    else if (const storage::Record* current = m_list->currentRecord())
        at = *current;
    if (m_order < int(m_orders.size()) && m_orders[size_t(m_order)].range &&
        m_orders[size_t(m_order)].range() != m_range && !installView(m_order))
        return;
    if (at)
        m_list->fillAround(*at);
    else
        m_list->fillFirst();
}

void BrowsePattern::refresh() { reread(nullptr); }

// Reads the record again by position, since the buffer is shared and list rows carry no memos. If
// that fails, the list is refreshed and the caller must stop. m_loaded runs only on success, after
// the buffer is filled.
bool BrowsePattern::loadHighlighted() {
    const storage::Record* current = m_list->currentRecord();
    if (!current) return false;
    if (m_file.fm.reget(current->position) != data::Outcome::Ok) {
        reread(nullptr);
        return false;
    }
    if (m_loaded) m_loaded();
    return true;
}

void BrowsePattern::updateSelect() {
    if (m_select) m_select->setEnabled(m_selecting && !m_list->model().isEmpty());
}

bool BrowsePattern::selectHighlighted() {
    if (!m_selecting || m_inForm || !loadHighlighted()) return false;
    m_call.answer(ui::RespCompleted);
    m_window->close();
    return true;
}

void BrowsePattern::act(ui::BrowseAction action) {
    if (!m_hasUpdateControls) return;
    if (action == ui::BrowseAction::Insert) {
        // The order matters: clear, then the range's values, so that the new record falls within
        // the list shown, then m_prime, which may overrule both, and the number last. On
        // brwIssue's PID tab the contact's key goes into the first field of KeyConPID.
        m_file.buffer.clear();
        if (!m_orders.empty()) {
            const BrowseOrderDef& def = m_orders[size_t(m_order)];
            const data::KeyDef& key = m_file.fm.def().keys.at(size_t(def.key));
            if (def.range) {
                const auto values = def.range();
                for (size_t i = 0; i < values.size() && i < key.components.size(); ++i)
                    m_file.buffer.record().values[size_t(key.components[i].field)] = values[i];
            }
        }
        if (m_prime) m_prime();
        // A number is reserved only for a form that will be called to fill it in.
        if (m_request != ui::ReqView && m_settings.form && m_file.fm.def().autoNumberKey() >= 0 &&
            m_file.fm.reserveNumber() != data::Outcome::Ok)
            return;
        callForm(ui::ReqInsert);
        return;
    }
    if (!loadHighlighted()) return;
    callForm(action == ui::BrowseAction::Change ? ui::ReqChange : ui::ReqDelete);
}

void BrowsePattern::callForm(ui::Request request) {
    // The update-call step: a browse opened to view calls no form.
    if (m_request == ui::ReqView || !m_settings.form) {
        afterForm(request, ui::RespCancelled);
        return;
    }
    // The request and m_inForm are set before the call, the one for the form to read, the other to
    // keep a Close event from ending the browse. The callback goes through a QPointer because the
    // browse may be destroyed before the form answers.
    m_call.thread().setRequest(request);
    m_inForm = true;
    QPointer<BrowsePattern> self(this);
    const bool called = m_call.call(m_settings.form, [self, request](ui::Response r) {
        if (!self) return;
        self->m_inForm = false;
        self->afterForm(request, r);
    });
    // The form did not start, so the request and flag set above are undone, and an insert gives up
    // its reservation.
    if (!called) {
        m_inForm = false;
        m_call.thread().setRequest(0);
        if (request == ui::ReqInsert) m_file.fm.cancelReservation(m_file.buffer.record());
    }
}

void BrowsePattern::afterForm(ui::Request request, ui::Response response) {
    if (response == ui::RespCompleted && (request == ui::ReqInsert || request == ui::ReqChange)) {
        // The form leaves the saved record in the buffer: highlight it.
        const storage::Record saved = m_file.buffer.record();
        reread(&saved);
    } else {
        // Also taken after a completed delete: the list still holds the deleted record as its
        // current one, so the refill goes around the place it had.
        reread(nullptr);
    }
    if (m_window) m_list->list()->setFocus();
}

}  // namespace vx::patterns
