/*
 * Shows one page of a longer record order in a QTableView and lets keys, wheel and scroll bar move
 * through the whole order. Input arrives through the event filter and signals, becomes a row move
 * or a read by the model, and ends in setCurrentRow(), which places highlight and thumb. Such
 * operations hold a Settling guard; guards nest through m_settling, and when the outermost one
 * ends, noteCurrent() emits currentChanged() if the record differs from m_told. Actions run
 * separately, through press() or a button's click, to the handler.
 */
#include "browse_list.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QWheelEvent>

#include "platform/ui/browse_list_cells.h"
#include "platform/ui/window.h"

namespace vx::ui {

namespace {
// The scroll bar's range: the estimate in thousandths of the order.
constexpr int kScrollRange = 1000;

// The ampersand marks the menu mnemonic; makePopup() strips it again to get the action's object
// name.
const char* actionText(BrowseAction a) {
    switch (a) {
        case BrowseAction::Insert:
            return "&Insert";
        case BrowseAction::Change:
            return "&Change";
        case BrowseAction::Delete:
            return "&Delete";
    }
    return "";
}
// The list's style: the view has every cell's row panel drawn before the cell, and the
// style works out its outline colours for each call before finding that a row neither
// highlighted, focused, hovered nor alternate has no panel. Such a row is passed over
// here; everything else is the style's own.
class ListStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelItemViewRow)
            if (auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
                item && !(item->features & QStyleOptionViewItem::Alternate) &&
                !(item->state & (State_Selected | State_HasFocus | State_MouseOver)))
                return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

}  // namespace

BrowseList::BrowseList(Window& window, QTableView* list)
    : QObject(list), m_window(window), m_list(list), m_model(new BrowseModel(this)) {
    m_list->setModel(m_model);
    // A proxy style already in force on the list is left alone, and then the row panel shortcut
    // above does not apply.
    if (!m_list->style()->inherits("QProxyStyle")) {
        auto* style = new ListStyle;
        // setStyle() does not take ownership, so the list is made the parent and the style goes
        // when the list goes.
        style->setParent(m_list);
        m_list->setStyle(style);
    }
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Columns wider than the list together scroll sideways.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view emits customContextMenuRequested, connected below, only under this policy.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->horizontalHeader()->setStretchLastSection(false);
    // Tab then moves the focus on to the next control instead of stepping through cells.
    m_list->setTabKeyNavigation(false);
    // One line of the list's font per row, as a list box draws it (the style's default
    // is much taller).
    const int rowHeight = m_list->fontMetrics().height() + 2;
    m_list->verticalHeader()->setMinimumSectionSize(rowHeight);
    m_list->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The model holds one page, so the view's own scroll bar could only move within it;
    // this one stands for the whole order.
    m_scroll = new QScrollBar(Qt::Vertical, m_list);
    m_scroll->setRange(0, kScrollRange);
    m_scroll->setPageStep(kScrollRange / 10);
    m_scroll->setSingleStep(1);
    // A click on the bar must not take the focus, or the keys would stop reaching the list.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->show();

    // Both need the filter: key presses are delivered to the list, while wheel and mouse events go
    // to its viewport.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    connect(m_scroll, &QScrollBar::actionTriggered, this, &BrowseList::scrollAction);
    connect(m_list, &QTableView::doubleClicked, this, [this] { press(BrowseAction::Change); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = makePopup(m_list);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(pos));
    });
    // setModel() gives the view a new selection model, so this connection has to come after it. It
    // catches changes the view makes itself, such as a click on a row.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        updateScrollBar();
        noteCurrent();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &BrowseList::updateControls);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &BrowseList::updateControls);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &BrowseList::updateControls);
    // A page read in place changes the record under the highlight without moving it.
    connect(m_model, &QAbstractItemModel::modelReset, this, &BrowseList::noteCurrent);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &BrowseList::noteCurrent);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &BrowseList::noteCurrent);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &BrowseList::noteCurrent);
    updateControls();
}

BrowseList::~BrowseList() = default;

void BrowseList::setColumns(std::vector<BrowseColumn> columns) {
    m_model->setColumns(columns);
    std::vector<int> indents;
    for (const auto& c : columns) indents.push_back(m_window.units().toPixelsX(c.def.dataIndent));
    auto* delegate = new BrowseCells(std::move(indents), m_list);
    // setItemDelegate() does not delete the delegate it replaces. The old one is removed here only
    // if the list is its parent, so a delegate owned elsewhere survives, and repeated calls do not
    // pile delegates up.
    QAbstractItemDelegate* old = m_list->itemDelegate();
    m_list->setItemDelegate(delegate);
    if (old && old->parent() == m_list) old->deleteLater();
    QHeaderView* header = m_list->horizontalHeader();
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& def = columns[i].def;
        // A width of 0 keeps the size the header already has.
        if (def.width > 0) header->resizeSection(int(i), m_window.units().toPixelsX(def.width));
        header->setSectionResizeMode(int(i),
                                     def.resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    }
}

void BrowseList::setControls(QPushButton* insert, QPushButton* change, QPushButton* remove) {
    // Drops the connections of the previous buttons to this object. Without it, setting the same
    // button twice would run the handler twice for one click. The members are QPointers, so a
    // button deleted meanwhile reads as null.
    for (QPushButton* b : {m_insert.data(), m_change.data(), m_delete.data()})
        if (b) disconnect(b, nullptr, this, nullptr);
    m_insert = insert;
    m_change = change;
    m_delete = remove;
    auto wire = [this](QPushButton* b, BrowseAction a) {
        if (!b) return;
        connect(b, &QPushButton::clicked, this, [this, a] {
            // Both are looked up at the click, so the handler may be set, or actions switched off,
            // after the buttons are wired.
            if (m_actionsOn && m_handler) m_handler(a);
        });
    };
    wire(insert, BrowseAction::Insert);
    wire(change, BrowseAction::Change);
    wire(remove, BrowseAction::Delete);
    updateControls();
}

std::unique_ptr<storage::View> BrowseList::setView(std::unique_ptr<storage::View> view,
                                                   BrowseOrder order, BrowseOrder* previous) {
    // Declared first so that it ends last: listeners hear of the highlight only after the view is
    // exchanged and the page size fitted.
    Settling settling(*this);
    // The remembered character belongs to the old order; in the new one, typing it must search
    // again and not just step down a row.
    m_lastLocator = QChar();
    auto old = m_model->setView(std::move(view), std::move(order), previous);
    fitPage();
    return old;
}

QPushButton* BrowseList::button(BrowseAction action) const {
    switch (action) {
        case BrowseAction::Insert:
            return m_insert;
        case BrowseAction::Change:
            return m_change;
        case BrowseAction::Delete:
            return m_delete;
    }
    return nullptr;
}

bool BrowseList::isEnabled(BrowseAction action) const {
    if (QPushButton* b = button(action)) return b->isEnabled();
    // With no button to ask, the same rule as in updateControls() applies: Insert is possible on
    // an empty list, Change and Delete need a row.
    return action == BrowseAction::Insert || !m_model->isEmpty();
}

void BrowseList::press(BrowseAction action) {
    QPushButton* b = button(action);
    // A wired button decides alone: its click runs the handler through the connection made in
    // setControls(), and a disabled or hidden one blocks the key, the double click and the popup
    // item too. Going on to the handler below would run the action twice.
    if (b) {
        if (b->isEnabled() && !b->isHidden()) b->click();
        return;
    }
    if (isEnabled(action) && m_actionsOn && m_handler) m_handler(action);
}

void BrowseList::updateControls() {
    const bool rows = !m_model->isEmpty();
    if (m_insert) m_insert->setEnabled(true);
    if (m_change) m_change->setEnabled(rows);
    if (m_delete) m_delete->setEnabled(rows);
}

// Enabling is fixed when the menu is built, but a triggered item goes through press(), which
// checks the state again.
QMenu* BrowseList::makePopup(QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (BrowseAction a : {BrowseAction::Insert, BrowseAction::Change, BrowseAction::Delete}) {
        QAction* act = menu->addAction(QString::fromLatin1(actionText(a)));
        act->setObjectName(QString::fromLatin1(actionText(a)).remove('&'));
        act->setEnabled(isEnabled(a));
        connect(act, &QAction::triggered, this, [this, a] { press(a); });
    }
    return menu;
}

int BrowseList::currentRow() const {
    if (m_model->isEmpty()) return -1;
    const QModelIndex i = m_list->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Points into the model's page, so take a copy before any read that may replace the page, as
// refill() does.
const storage::Record* BrowseList::currentRecord() const {
    const int row = currentRow();
    return row < 0 ? nullptr : &m_model->record(row);
}

void BrowseList::setCurrentRow(int row) {
    Settling settling(*this);
    if (m_model->isEmpty()) {
        updateScrollBar();
        return;
    }
    // Callers may pass a row outside the page: -1 from a read that found no row becomes 0, and a
    // target past the end becomes the last row. The empty list is handled above because clamp
    // needs an upper bound not below the lower.
    row = std::clamp(row, 0, m_model->rowCount() - 1);
    const QModelIndex index = m_model->index(row, 0);
    QItemSelectionModel* selection = m_list->selectionModel();
    // A page redrawn in place keeps its highlight; selecting it again would repaint it.
    // The list selects whole single rows, so a selection holding this row's first cell
    // is this row alone (and asking for one cell looks at no other column).
    if (selection->currentIndex() != index || !selection->hasSelection() ||
        !selection->isSelected(index))
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    updateScrollBar();
}

// A failed read is reported and the highlight is still placed, on whatever page the model now
// holds.
void BrowseList::afterFill(storage::Error e, int row) {
    if (!e.ok() && m_readError) m_readError(e);
    setCurrentRow(row);
}

void BrowseList::noteCurrent() {
    // While an operation runs, the highlight may rest on rows it only passes. The outermost
    // Settling calls here again once the count is back to 0.
    if (m_settling > 0 || !m_list) return;
    const storage::Record* now = currentRecord();
    // Position alone is not enough: a record read again with another version or other values
    // counts as changed. With no record now, it is the same only if none was told before.
    const bool same = now ? m_told && m_told->position == now->position &&
                                m_told->version == now->version && m_told->values == now->values
                          : !m_told;
    if (same) return;
    if (now)
        m_told = *now;
    else
        m_told.reset();
    // m_told is updated before the signal, so a slot that calls back into the list compares with
    // the new record and does not get the same news again.
    emit currentChanged();
}

storage::Error BrowseList::fillFirst() {
    Settling settling(*this);
    fitPage();
    storage::Error e = m_model->readFirst();
    afterFill(e, 0);
    return e;
}

storage::Error BrowseList::fillAround(const storage::Record& anchor) {
    Settling settling(*this);
    fitPage();
    int row = -1;
    // The row is taken after fitPage(), which may have moved the highlight to fit a new page size.
    storage::Error e = m_model->readAround(anchor, std::max(0, currentRow()), &row);
    afterFill(e, row);
    return e;
}

storage::Error BrowseList::refill() {
    if (const storage::Record* r = currentRecord()) {
        // A copy, since the re-read replaces the page the pointer leads into.
        const storage::Record anchor = *r;
        return fillAround(anchor);
    }
    return fillFirst();
}

void BrowseList::moveBy(int rows) {
    if (m_model->isEmpty() || rows == 0) return;
    // A page read at either end keeps the highlight on its line, over another record.
    Settling settling(*this);
    int target = std::max(0, currentRow()) + rows;
    const int last = m_model->rowCount() - 1;
    // Past an edge, only the overshoot is scrolled. With 10 rows, the highlight on row 8 and a
    // move of 3, target is 11 and the model scrolls by 2; if it moved 2, target becomes 9, the
    // last row. At the end of the order moved is 0, target stays 11, and setCurrentRow() clamps it
    // to 9. Upwards the numbers are negative in the same way.
    if (target > last || target < 0) {
        int moved = 0;
        storage::Error e = m_model->scrollBy(target > last ? target - last : target, &moved);
        if (!e.ok() && m_readError) m_readError(e);
        target -= moved;
    }
    setCurrentRow(target);
}

void BrowseList::typeLocator(QChar c) {
    if (m_model->order().locatorColumn < 0) return;
    Settling settling(*this);
    // m_lastLocator stays set on this path, so typing the character a third time steps down once
    // more. Keys that move the highlight, a mouse press and the scroll bar clear it, and the next
    // character then searches afresh.
    if (!m_lastLocator.isNull() && !m_model->isEmpty() &&
        QString(c).compare(QString(m_lastLocator), Qt::CaseInsensitive) == 0) {
        moveBy(1);
        return;
    }
    m_lastLocator = c;
    int row = -1;
    storage::Error e = m_model->locate(QString(c), &row);
    afterFill(e, row);
}

void BrowseList::fitPage() {
    if (!m_list) return;
    Settling settling(*this);
    const int rowHeight = std::max(1, m_list->verticalHeader()->defaultSectionSize());
    // Only whole rows count: a viewport 200 pixels high with rows of 17 holds 11. At least one row
    // is kept, even while the viewport has no height yet.
    const int rows = std::max(1, m_list->viewport()->height() / rowHeight);
    if (rows != m_model->pageSize()) {
        const int current = currentRow();
        // The highlighted record is remembered by position, with 0 standing for none, because its
        // row number may change with the page size. If the new page no longer holds it, the first
        // row is highlighted.
        const storage::Position keep = current >= 0 ? m_model->record(current).position : 0;
        m_model->setPageSize(rows);
        const int again = keep ? m_model->rowOf(keep) : -1;
        setCurrentRow(again >= 0 ? again : 0);
    }
}

void BrowseList::placeScrollBar() {
    const QRect vp = m_list->viewport()->geometry();
    const int w = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    const QRect header = m_list->horizontalHeader()->isVisible()
                             ? m_list->horizontalHeader()->geometry()
                             : QRect(vp.topLeft(), QSize(vp.width(), 0));
    // QRect::right() and bottom() are the last pixels inside, hence the + 1: with a viewport from
    // 0 to 299 and a bar 16 wide, the bar starts at 284. It begins at the header's top, so it
    // covers the right end of the header as well.
    const QRect place(vp.right() - w + 1, header.top(), w, vp.bottom() - header.top() + 1);
    // The first call goes through even if the geometry already matches, so that the bar is raised
    // above the viewport at least once.
    if (place == m_scroll->geometry() && m_scrollPlaced) return;
    m_scroll->setGeometry(place);
    m_scroll->raise();
    m_scrollPlaced = true;
}

void BrowseList::updateScrollBar() {
    // Set while the thumb is being dragged, when it must stay where the user holds it.
    if (m_settingScroll) return;
    int value = 0;
    if (const storage::Record* r = currentRecord()) {
        // An estimate of 0.25 puts the thumb at 250. Without an estimate the row within the page
        // stands in: row 5 of 11 gives 5 * 1000 / 10 = 500. A single row without an estimate
        // leaves it at 0.
        if (auto f = m_model->estimate(*r))
            value = int(*f * kScrollRange + 0.5);
        else if (m_model->rowCount() > 1)
            value = currentRow() * kScrollRange / (m_model->rowCount() - 1);
    }
    m_scroll->setEnabled(!m_model->isEmpty());
    m_settingScroll = true;
    m_scroll->setValue(value);
    m_settingScroll = false;
}

// Runs on actionTriggered, which Qt emits after the slider position is moved but before the value
// follows. The step is therefore carried out on the list, and the thumb goes where
// updateScrollBar() puts it.
void BrowseList::scrollAction(int action) {
    Settling settling(*this);
    m_lastLocator = QChar();
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            moveBy(1);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            moveBy(-1);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            moveBy(m_model->pageSize());
            break;
        case QAbstractSlider::SliderPageStepSub:
            moveBy(-m_model->pageSize());
            break;
        case QAbstractSlider::SliderToMinimum:
            fillFirst();
            break;
        case QAbstractSlider::SliderToMaximum: {
            storage::Error e = m_model->readLast();
            afterFill(e, m_model->rowCount() - 1);
            break;
        }
        case QAbstractSlider::SliderMove: {
            // Dragging the thumb: go to the key that lies where it is, leave it there.
            const double f = double(m_scroll->sliderPosition()) / kScrollRange;
            // A thumb at 250 asks for the key at 0.25 of the order. If the model has none to give,
            // the list stays as it is.
            if (auto at = m_model->keyAt(f)) {
                int row = -1;
                storage::Error e = m_model->seek(*at, 1, &row);
                // Keeps updateScrollBar(), reached through afterFill(), from pulling the thumb to
                // the estimate of the record found.
                m_settingScroll = true;
                afterFill(e, row);
                m_settingScroll = false;
            }
            // Returns before the reset below, which would snap the thumb back from where it was
            // dragged.
            return;
        }
        default:
            return;
    }
    // The slider would otherwise apply the step itself after this slot.
    m_scroll->setSliderPosition(m_scroll->value());
}

bool BrowseList::eventFilter(QObject* watched, QEvent* event) {
    if (!m_list) return false;  // the list is being destroyed
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::Resize) {
            fitPage();
            placeScrollBar();
        }
        // The press itself goes on to the view, which moves the highlight.
        if (event->type() == QEvent::MouseButtonPress) m_lastLocator = QChar();
        if (event->type() == QEvent::Wheel) {
            // One wheel notch is 120 units: a delta of -120 gives one step down, a move of 3 rows.
            // Returning true keeps the view from scrolling its page as well.
            const int steps = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
            moveBy(-3 * steps);
            return true;
        }
        return false;
    }
    if (watched != m_list) return false;
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) placeScrollBar();
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys of the numeric pad carry this modifier; without the mask, Ctrl+Enter there would not
    // equal ControlModifier.
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    // Every key taken here is accepted, so that it goes no further.
    key->accept();
    switch (key->key()) {
        case Qt::Key_Insert:
            if (mods) break;
            press(BrowseAction::Insert);
            return true;
        case Qt::Key_Delete:
            if (mods) break;
            press(BrowseAction::Delete);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (mods == Qt::ControlModifier) {
                press(BrowseAction::Change);
                return true;
            }
            // Takes back the accept() above, so that the key can travel on to the window.
            key->ignore();
            return false;  // the window presses its default button
        case Qt::Key_Up:
            m_lastLocator = QChar();
            moveBy(-1);
            return true;
        case Qt::Key_Down:
            m_lastLocator = QChar();
            moveBy(1);
            return true;
        case Qt::Key_PageUp:
            m_lastLocator = QChar();
            moveBy(-m_model->pageSize());
            return true;
        case Qt::Key_PageDown:
            m_lastLocator = QChar();
            moveBy(m_model->pageSize());
            return true;
        case Qt::Key_Home:
            m_lastLocator = QChar();
            fillFirst();
            return true;
        case Qt::Key_End: {
            m_lastLocator = QChar();
            // readLast() and afterFill() are two steps, so the guard here spans both; fillFirst()
            // and moveBy() bring their own.
            Settling settling(*this);
            storage::Error e = m_model->readLast();
            afterFill(e, m_model->rowCount() - 1);
            return true;
        }
        default:
            break;
    }
    // Shift is allowed, since capitals and many signs need it. Combinations with Ctrl, Alt or Meta
    // are left to shortcuts.
    const QString text = key->text();
    if (text.size() == 1 && text[0].isPrint() &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        typeLocator(text[0]);
        return true;
    }
    // Not used by the list after all, so the early accept() is undone and the view and its parents
    // may handle the key.
    key->ignore();
    return false;
}

}  // namespace vx::ui
