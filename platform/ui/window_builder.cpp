#include "window_builder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QtDebug>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/runtime/picture.h"
#include "resizer.h"
#include "text_viewer.h"

namespace vx::ui {

namespace {

// Centred wins when both alignment flags are set.
Qt::Alignment horizontalAlignment(const ControlDef& c) {
    if (c.has(Centred)) return Qt::AlignHCenter;
    if (c.has(RightAligned)) return Qt::AlignRight;
    return Qt::AlignLeft;
}

// Tabs padded as a native tab control pads them, a few pixels either side of the text:
// the style's own padding is wide enough that a sheet's tabs, laid out for that, no
// longer fit their strip and hide behind scroll arrows.
class SheetTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return 12;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// The pages of a sheet whose tabs share one page (OnePage): the sheet holds that page
// alone, so that a change of tab switches no page (hiding one, raising and showing the
// next); each tab's controls sit on a page of the tab's own inside it, shown while the tab
// is current. A page with nothing on it is never shown: changing between such tabs shows
// and hides nothing.
class SharedPage : public QObject {
public:
    SharedPage(QTabWidget* sheet, QWidget* shared) : QObject(shared), m_shared(shared) {
        shared->installEventFilter(this);
        connect(sheet, &QTabWidget::currentChanged, this, &SharedPage::showTab);
    }
    void add(QWidget* page) {
        page->setParent(m_shared);
        page->setGeometry(m_shared->rect());
        page->hide();
        m_pages.emplace_back(page);
    }
    void showTab(int tab) {
        QWidget* was = pageOf(m_current);
        QWidget* page = pageOf(tab);
        m_current = tab;
        if (page == was) return;
        if (page && holdsControls(page)) page->show();
        // Focus on the page going goes on to the page coming, as a page switch takes it
        // (the control that had it there last, else its first that takes the Tab key),
        // else on to the window's next control as the page hides.
        if (QWidget* focus = QApplication::focusWidget();
            was && page && focus && was->isAncestorOf(focus)) {
            auto takes = [](const QWidget* w) { return w->isVisible() && w->isEnabled(); };
            QWidget* to = page->focusWidget();
            if (to && !takes(to)) to = nullptr;
            for (QWidget* w = focus->nextInFocusChain(); !to && w && w != focus;
                 w = w->nextInFocusChain())
                if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && takes(w)) to = w;
            if (to) to->setFocus(Qt::TabFocusReason);
        }
        if (was) was->hide();
    }

private:
    QWidget* pageOf(int tab) const {
        return tab >= 0 && tab < int(m_pages.size()) ? m_pages[size_t(tab)].data() : nullptr;
    }
    static bool holdsControls(const QWidget* page) {
        const QObjectList& on = page->children();
        return std::any_of(on.begin(), on.end(),
                           [](const QObject* o) { return o->isWidgetType(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_shared && event->type() == QEvent::Resize)
            for (const QPointer<QWidget>& page : m_pages)
                if (page) page->setGeometry(m_shared->rect());
        return false;
    }

private:
    QWidget* m_shared;
    std::vector<QPointer<QWidget>> m_pages;
    int m_current = -1;
};

QTabWidget* makeSheet() {
    auto* sheet = new QTabWidget;
    // setStyle takes no ownership, so the style is parented to the tab bar and dies with it. Only
    // the tab bar uses it; the rest of the sheet keeps the application's style.
    auto* style = new SheetTabStyle;
    style->setParent(sheet->tabBar());
    sheet->tabBar()->setStyle(style);
    return sheet;
}

QWidget* createWidget(const ControlDef& c, const WindowBuilder& builder) {
    switch (c.kind) {
        case ControlKind::Prompt:
        case ControlKind::Display: {
            auto* l = new QLabel(c.text);
            l->setAlignment(horizontalAlignment(c) | Qt::AlignVCenter);
            l->setTextFormat(Qt::PlainText);
            return l;
        }
        case ControlKind::Entry: {
            auto* e = new QLineEdit(c.text);
            e->setAlignment(horizontalAlignment(c) | Qt::AlignVCenter);
            e->setReadOnly(c.has(ReadOnly));
            return e;
        }
        case ControlKind::Text: {
            if (c.has(Viewer)) {
                auto* v = new TextViewer(c.text);
                v->setVerticalScrollBarPolicy(c.has(VScroll) ? Qt::ScrollBarAlwaysOn
                                                             : Qt::ScrollBarAsNeeded);
                return v;
            }
            auto* t = new QPlainTextEdit(c.text);
            t->setReadOnly(c.has(ReadOnly));
            // Tab goes on to the next control, as from every other control of a window;
            // Ctrl+Tab belongs to the window's tab strip, so a memo must not hold both.
            t->setTabChangesFocus(true);
            t->setVerticalScrollBarPolicy(c.has(VScroll) ? Qt::ScrollBarAlwaysOn
                                                         : Qt::ScrollBarAsNeeded);
            return t;
        }
        case ControlKind::Button: {
            auto* b = new QPushButton(c.text);
            b->setAutoDefault(false);
            b->setDefault(c.has(DefaultButton));
            return b;
        }
        case ControlKind::List: {
            auto* v = new QTableView;
            v->setSelectionBehavior(QAbstractItemView::SelectRows);
            v->setSelectionMode(QAbstractItemView::SingleSelection);
            v->setEditTriggers(QAbstractItemView::NoEditTriggers);
            v->setShowGrid(false);
            v->setWordWrap(false);
            v->verticalHeader()->hide();
            v->horizontalHeader()->setHighlightSections(false);
            v->setVerticalScrollBarPolicy(c.has(VScroll) ? Qt::ScrollBarAlwaysOn
                                                         : Qt::ScrollBarAsNeeded);
            return v;
        }
        case ControlKind::Sheet:
            return makeSheet();
        case ControlKind::Tab:
            return new QWidget;
        case ControlKind::Check:
            return new QCheckBox(c.text);
        case ControlKind::DropList: {
            auto* d = new QComboBox;
            d->setEditable(false);
            d->addItems(c.items);
            return d;
        }
        case ControlKind::Box: {
            auto* g = new QGroupBox(c.text);
            if (c.fill.isValid()) {
                QPalette p = g->palette();
                p.setColor(QPalette::Window, c.fill);
                g->setPalette(p);
                g->setAutoFillBackground(true);
            }
            return g;
        }
        case ControlKind::Image: {
            auto* l = new QLabel;
            const QString path = builder.resourcePath(c.text);
            if (!path.isEmpty()) l->setPixmap(QIcon(path).pixmap(64, 64));
            l->setScaledContents(true);
            return l;
        }
    }
    return new QWidget;
}

bool takesFocus(const QWidget* w) { return w->focusPolicy() != Qt::NoFocus; }

}  // namespace

WindowBuilder::WindowBuilder(QString resourceDir) : m_resourceDir(std::move(resourceDir)) {}

QString WindowBuilder::resourcePath(const QString& name) const {
    // An empty name would resolve to the folder itself, which exists, and be returned as if it
    // were a file.
    if (name.isEmpty()) return {};
    const QString path =
        QDir(m_resourceDir.isEmpty() ? QDir::currentPath() : m_resourceDir).filePath(name);
    return QFileInfo::exists(path) ? path : QString();
}

Window* WindowBuilder::build(const WindowDefinition& def, QWidget* parent) const {
    auto* window = new Window(def, parent);
    if (const QString icon = resourcePath(def.icon); !icon.isEmpty())
        window->setWindowIcon(QIcon(icon));
    if (def.resizable)
        window->resize(window->designedSize());
    else
        window->setFixedSize(window->designedSize());
    window->m_resizer = new Resizer(window, window->designedSize());
    const DialogUnits& du = window->units();

    std::vector<QWidget*>& controls = window->m_controls;
    controls.reserve(def.controls.size());
    std::map<QTabWidget*, SharedPage*> sharedPages;
    for (size_t i = 0; i < def.controls.size(); ++i) {
        const ControlDef& c = def.controls[i];
        QWidget* w = createWidget(c, *this);
        w->setObjectName(c.label);
        w->setProperty("vxBinding", c.binding);
        w->setProperty("vxPicture", c.picture);
        if (c.font.isSet()) w->setFont(toQFont(c.font, window->font()));
        if (!c.statusText.isEmpty()) w->setStatusTip(c.statusText);
        if (!c.toolTip.isEmpty()) w->setToolTip(c.toolTip);

        QWidget* container = window;
        QTabWidget* sheetOfTab = nullptr;
        bool onePage = false;
        if (!c.parent.isEmpty()) {
            const ControlDef* pd = nullptr;
            QWidget* p = nullptr;
            for (size_t j = 0; j < controls.size(); ++j) {
                if (def.controls[j].label == c.parent) {
                    pd = &def.controls[j];
                    p = controls[j];
                }
            }
            const bool isSheet = pd && pd->kind == ControlKind::Sheet;
            const bool isTab = pd && pd->kind == ControlKind::Tab;
            if (c.kind == ControlKind::Tab && isSheet) {
                sheetOfTab = static_cast<QTabWidget*>(p);
                onePage = pd->has(OnePage);
            } else if (c.kind != ControlKind::Tab && (isSheet || isTab))
                container = p;
            else
                qWarning("vx::ui: %s names no earlier %s %s", qPrintable(c.label),
                         c.kind == ControlKind::Tab ? "sheet" : "tab or sheet",
                         qPrintable(c.parent));
        }

        if (c.kind == ControlKind::Tab) {
            if (sheetOfTab && onePage) {
                // The first tab carries the shared page; the others are the tab bar's alone
                // (the sheet switches no page for a tab without one).
                SharedPage*& shared = sharedPages[sheetOfTab];
                int index = 0;
                if (!shared) {
                    auto* page = new QWidget;
                    index = sheetOfTab->addTab(page, c.text);
                    shared = new SharedPage(sheetOfTab, page);
                } else {
                    index = sheetOfTab->tabBar()->addTab(c.text);
                }
                shared->add(w);
                sheetOfTab->setTabVisible(index, !c.has(Hidden));
                sheetOfTab->setTabEnabled(index, !c.has(Disabled));
                w->setEnabled(!c.has(Disabled));
            } else if (sheetOfTab) {
                const int index = sheetOfTab->addTab(w, c.text);
                sheetOfTab->setTabVisible(index, !c.has(Hidden));
                sheetOfTab->setTabEnabled(index, !c.has(Disabled));
            } else {
                w->setParent(window);
                w->hide();
            }
            controls.push_back(w);
            continue;
        }

        w->setParent(container);
        // On a sheet itself (not a tab), stay above the sheet's pages.
        if (qobject_cast<QTabWidget*>(container)) w->raise();
        QSize natural = w->sizeHint();
        // A display is sized by what its picture shows, not by the text it holds when built.
        if (c.kind == ControlKind::Display && c.w <= 0)
            if (auto pic = runtime::Picture::fromText(c.picture.toStdString());
                pic && pic->width() > 0)
                natural.setWidth(std::max(natural.width(),
                                          w->fontMetrics().averageCharWidth() * pic->width() + 4));
        const QRect pixels = du.toPixels(QRect(c.x, c.y, c.w, c.h));
        const QRect designed(pixels.topLeft(), QSize(c.w > 0 ? pixels.width() : natural.width(),
                                                     c.h > 0 ? pixels.height() : natural.height()));
        window->m_resizer->add(w, designed);
        if (c.has(Hidden)) w->hide();
        if (c.has(Disabled)) w->setEnabled(false);
        controls.push_back(w);
    }

    // Each shared page shows the current tab's controls, now that they are on it.
    for (auto [sheet, shared] : sharedPages) shared->showTab(sheet->currentIndex());

    // A prompt with a mnemonic gives focus to the next control that takes focus.
    for (size_t i = 0; i < def.controls.size(); ++i) {
        if (def.controls[i].kind != ControlKind::Prompt || !def.controls[i].text.contains('&'))
            continue;
        for (size_t j = i + 1; j < controls.size(); ++j) {
            if (takesFocus(controls[j])) {
                static_cast<QLabel*>(controls[i])->setBuddy(controls[j]);
                break;
            }
        }
    }
    return window;
}

}  // namespace vx::ui
