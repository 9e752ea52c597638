/*
 * Shows the office's charts in one window and keeps them current. A refresh restarts the count and
 * a zero-interval timer; each tick runs counting steps for a short slice and, once the count is
 * whole, draws one chart, until the last one stops the timer and sets the status line. A panel's
 * index is also its chart's index, and a table row, bar or slice number is the bar's index in that
 * chart, so clicks and Enter alike end in openBar, which opens the record list. Printing and
 * saving share one page built from pictures of the panels.
 */
#include "glance/glance_window.h"

#include <QAbstractItemView>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QValueAxis>

#include "glance/glance_window_def.h"
#include "platform/print/report_renderer.h"
#include "platform/runtime/whole_file.h"
#include "platform/ui/file_choice.h"
#include "platform/ui/window.h"

namespace vx::glance {

namespace {

// What one tick of the count may take before the window gets its turn again.
constexpr int kSliceMs = 50;
// The shortest time between two counts that follow other stations' writes.
constexpr std::chrono::milliseconds kFollowPause{1000};

// Two decimals in every case: 1234 gives 12.34 and 50 gives 0.50. Serves hours in hundredths and
// amounts in cents alike.
QString decimalText(std::int64_t hundredths) {
    return QString::number(double(hundredths) / 100.0, 'f', 2);
}

// The table of a chart's figures: one row a bar, read-only, reached with Tab; Enter or
// a double click opens the bar's records as a click on the bar does.
class FiguresTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // Called with the row number, which is the bar's index because fillTable adds the rows in bar
    // order. Sorting the table would break that link.
    std::function<void(int)> open;

protected:
    // Enter is taken only when a handler is set and a row is current; otherwise, and for other
    // keys, the base class handles it.
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && open &&
            currentRow() >= 0) {
            open(currentRow());
            return;
        }
        QTableWidget::keyPressEvent(e);
    }
};

class GlanceWindow : public QObject {
public:
    // `call` is kept by reference and used for the lists and previews opened later, so it must
    // live as long as this object. Today's date is read once, here: a refresh counts again from
    // the same day.
    GlanceWindow(patterns::ProcedureEnv& env, print::PrinterSource printer, ui::Call& call,
                 ui::Window* window)
        : QObject(window),
          m_env(env),
          m_printer(std::move(printer)),
          m_call(call),
          m_window(window),
          m_counts(env.data, env.clock.today(),
                   env.options && env.options->on(patterns::OfficeSwitch::Billing)) {
        m_window->setObjectName(QStringLiteral("AtAGlance"));
        setObjectName(QStringLiteral("GlanceWindow"));
        build();
        wire();
        // An interval of 0 fires once the event loop has dealt with what is waiting, so painting
        // and input come between slices. refresh() starts it.
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        // Other stations' writes count again as the lists follow them, at most once per
        // kFollowPause: a busy office writes every second, and a count of a big file
        // is a few hundred milliseconds of slices.
        m_follow.setSingleShot(true);
        m_follow.setInterval(kFollowPause);
        connect(&m_follow, &QTimer::timeout, this, [this] { refresh(); });
        // A timer already running is left alone, so the first write sets the moment and later ones
        // join it: writes at 0, 300 and 900 ms give one count at 1000 ms. Restarting it each time
        // would let steady writes put the count off for good.
        auto changed = [this] {
            if (!m_follow.isActive()) m_follow.start();
        };
        m_watches.push_back(m_env.data.contacts().watch.watch(changed));
        m_watches.push_back(m_env.data.issue().watch.watch(changed));
        if (m_env.options && m_env.options->on(patterns::OfficeSwitch::Billing))
            m_watches.push_back(m_env.data.work().watch.watch(changed));
        refresh();
    }

    // Counts again from the start; the charts are drawn once the count is whole.
    void refresh() {
        // Also valid in the middle of a count, which then starts over. The charts already on
        // screen stay until drawPanel replaces them one by one.
        m_counts.restart();
        m_drawn = 0;
        setStatus(QStringLiteral("Counting ..."));
        m_timer.start();
    }
    bool counting() const { return m_timer.isActive(); }
    const GlanceCounts& counts() const { return m_counts; }
    // The pictures of the charts as shown, for the printed page and the PNG.
    std::vector<QImage> chartImages(double scale) const {
        std::vector<QImage> out;
        for (const Panel& p : m_panels) {
            // isVisible tells of hidden widgets, not of scrolled-out ones: a chart below the edge
            // of the scroll area is still pictured.
            if (!p.view || !p.box->isVisible()) continue;
            // Drawn anew at the larger size, not enlarged: at scale 2 a view of 340 x 220 gives a
            // picture of 680 x 440.
            QImage img(p.view->size() * scale, QImage::Format_ARGB32);
            img.fill(Qt::white);
            QPainter painter(&img);
            painter.setRenderHint(QPainter::Antialiasing);
            p.view->render(&painter, QRectF(QPointF(0, 0), QSizeF(img.size())));
            out.push_back(img);
        }
        return out;
    }
    std::shared_ptr<print::ReportDocument> document() const {
        return glanceDocument(QStringLiteral("At a Glance"), m_counts.today(), chartImages(2.0));
    }
    // Writes the window's page as a PDF (".pdf") or the charts as one PNG (anything
    // else), whole: a file there stays unless the new one is on disk.
    bool saveAs(const QString& path) {
        if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            return print::writePdf(path, *document());
        const QImage page = print::pageImage(*document(), 0, 150);
        runtime::WholeFile file(path.toStdString());
        // The chain stops at the first failure, so commit() is reached only after the picture was
        // written in full.
        return file.open() && page.save(&file.device(), "PNG") && file.commit();
    }
    // Opens the records of bar `bar` of chart `chart` (a click, or Enter on its row).
    void openBar(size_t chart, int bar) {
        // An index outside the charts or their bars does nothing. The bar is passed on as a copy.
        if (chart >= m_counts.charts().size()) return;
        const auto& bars = m_counts.charts()[chart].bars;
        if (bar < 0 || size_t(bar) >= bars.size()) return;
        m_call.call(glanceList(m_env, bars[size_t(bar)]));
    }

private:
    struct Panel {
        QGroupBox* box = nullptr;
        QChartView* view = nullptr;
        FiguresTable* table = nullptr;
    };

    void build() {
        auto* area = m_window->control<QGroupBox>("?CHARTS");
        auto* scroll = new QScrollArea(area);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* outer = new QVBoxLayout(area);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
        auto* inner = new QWidget;
        auto* grid = new QGridLayout(inner);
        scroll->setWidget(inner);
        const bool billing = m_env.options && m_env.options->on(patterns::OfficeSwitch::Billing);
        const int kinds = billing ? 6 : 5;
        for (int i = 0; i < kinds; ++i) {
            Panel p;
            p.box = new QGroupBox(inner);
            auto* row = new QHBoxLayout(p.box);
            p.view = new QChartView(p.box);
            p.view->setMinimumSize(340, 220);
            p.view->setRenderHint(QPainter::Antialiasing);
            // Focus skips the picture, so Tab goes to the tables, which open the same records.
            p.view->setFocusPolicy(Qt::NoFocus);
            p.table = new FiguresTable(p.box);
            p.table->setObjectName(QStringLiteral("?FIGURES:%1").arg(i + 1));
            p.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            p.table->setSelectionBehavior(QAbstractItemView::SelectRows);
            p.table->setSelectionMode(QAbstractItemView::SingleSelection);
            // Tab leaves the table for the next control instead of going from cell to cell; the
            // arrow keys move between rows.
            p.table->setTabKeyNavigation(false);
            p.table->verticalHeader()->hide();
            p.table->setMinimumWidth(200);
            p.table->setVisible(false);
            const size_t chart = size_t(i);
            p.table->open = [this, chart](int row) { openBar(chart, row); };
            connect(p.table, &QTableWidget::cellDoubleClicked, this,
                    [this, chart](int row, int) { openBar(chart, row); });
            row->addWidget(p.view, 3);
            row->addWidget(p.table, 2);
            // Two panels a row: index 3 lands in row 1, column 1, counted from 0.
            grid->addWidget(p.box, i / 2, i % 2);
            m_panels.push_back(p);
        }
    }

    void wire() {
        auto on = [this](const char* label, auto action) {
            if (auto* b = m_window->control<QPushButton>(label))
                connect(b, &QPushButton::clicked, this, action);
        };
        on("?REFRESH", [this] { refresh(); });
        on("?CLOSE", [this] { m_window->close(); });
        on("?PRINT",
           [this] { m_call.call(print::previewProcedure(document(), m_printer, std::nullopt)); });
        on("?SAVEAS", [this] {
            ui::chooseFile(
                m_window, m_env.errors, ui::FileChoice::Save, QStringLiteral("Save as PNG/PDF"),
                {QStringLiteral("PDF files (*.pdf)"), QStringLiteral("PNG pictures (*.png)")},
                [this](const QString& path, const QString&) {
                    if (!saveAs(path))
                        m_env.errors.show(
                            "Save as PNG/PDF",
                            "The file " + path.toStdString() + " could not be written.",
                            runtime::MessageKind::Notice);
                });
        });
        if (auto* figures = m_window->control<QCheckBox>("?SHOWFIGURES"))
            connect(figures, &QCheckBox::toggled, this, [this](bool shown) {
                // drawPanel fills the tables while they are hidden too, so ticking the box has
                // figures to show at once.
                for (Panel& p : m_panels) p.table->setVisible(shown);
                if (shown && !m_panels.empty()) m_panels.front().table->setFocus();
            });
    }

    void setStatus(const QString& text) {
        if (auto* status = m_window->control<QLabel>("?STATUS")) status->setText(text);
    }

    void tick() {
        // Another step only while it can be expected to end within the slice, judged by
        // the one before: a statement is never cut. A count's first statement can cost
        // far more than the last of the count before (a whole key after a slice of
        // positions), so a new count begins a tick of its own.
        QElapsedTimer slice;
        slice.start();
        qint64 last = 0;
        // With steps of 20 ms the loop runs two: after them 40 + 20 is over the 50 of kSliceMs.
        // `last` starts at 0, so a long step in one tick does not keep the next tick from trying
        // another.
        while (slice.elapsed() + last < kSliceMs) {
            const size_t count = m_counts.current();
            const qint64 before = slice.elapsed();
            if (!m_counts.step()) break;
            last = slice.elapsed() - before;
            if (m_counts.current() != count) break;
        }
        if (!m_counts.done()) return;
        // Then one chart a tick: building and laying out a chart is a slice of its own.
        if (m_drawn < m_panels.size()) {
            // One panel ends the tick, except the last, which falls through so that the timer
            // stops and the status is set in the same tick.
            drawPanel(m_drawn++);
            if (m_drawn < m_panels.size()) return;
        }
        m_timer.stop();
        setStatus(m_counts.error().empty()
                      ? QStringLiteral("Counted %1").arg(QTime::currentTime().toString("HH:mm:ss"))
                      : QString::fromStdString("Not counted: " + m_counts.error()));
    }

    void drawPanel(size_t i) {
        const auto& charts = m_counts.charts();
        if (i < charts.size()) {
            const Chart& c = charts[i];
            Panel& p = m_panels[i];
            p.box->setTitle(QString::fromStdString(c.title));
            auto* chart = new QChart;
            chart->setTheme(QChart::ChartThemeLight);
            chart->legend()->setVisible(c.id == ChartId::LeadCategories || c.summed);
            chart->setAnimationOptions(QChart::NoAnimation);
            if (c.id == ChartId::LeadCategories)
                drawPie(chart, c, i);
            else
                drawBars(chart, c, i);
            // A QChartView gives up its old chart when a new one is set, so the old one must be
            // deleted here or each refresh would leak one. The first time, this is the empty chart
            // the view was made with.
            QChart* old = p.view->chart();
            p.view->setChart(chart);
            if (old && old != chart) delete old;
            p.view->setAccessibleName(QString::fromStdString(c.title));
            fillTable(p.table, c);
        }
    }

    void drawPie(QChart* chart, const Chart& c, size_t index) {
        auto* series = new QPieSeries;
        for (size_t b = 0; b < c.bars.size(); ++b) {
            QPieSlice* s =
                series->append(QString::fromStdString(c.bars[b].label), qreal(c.bars[b].count));
            // After eight slices the colours repeat: slice 8, counted from 0, takes colour 0
            // again.
            s->setColor(QColor::fromRgba(kPalette[b % kPalette.size()]));
            s->setBorderColor(Qt::white);
            const int bar = int(b);
            connect(s, &QPieSlice::clicked, this, [this, index, bar] { openBar(index, bar); });
        }
        chart->addSeries(series);
    }

    // The bars of a chart share one colour, chosen by the chart's index. The bar set is what
    // reports clicks, with the bar's position in it.
    void drawBars(QChart* chart, const Chart& c, size_t index) {
        auto* series = new QBarSeries;
        auto* set = new QBarSet(c.summed ? QStringLiteral("Hours") : QStringLiteral("Records"));
        set->setColor(QColor::fromRgba(kPalette[index % kPalette.size()]));
        QStringList labels;
        for (const Bar& b : c.bars) {
            *set << (c.summed ? double(b.hours) / 100.0 : double(b.count));
            labels << QString::fromStdString(b.label);
        }
        series->append(set);
        connect(set, &QBarSet::clicked, this, [this, index](int bar) { openBar(index, bar); });
        chart->addSeries(series);
        // Series and axis both have to be in the chart before attachAxis can join them, hence
        // addSeries and addAxis first.
        auto* x = new QBarCategoryAxis;
        x->append(labels);
        x->setLabelsAngle(-90);
        chart->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        auto* y = new QValueAxis;
        y->setLabelFormat(c.summed ? QStringLiteral("%.1f") : QStringLiteral("%d"));
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(y);
        // From zero, and at least to one: a chart of no records has an axis all the same.
        double top = 1;
        for (int b = 0; b < set->count(); ++b) top = std::max(top, set->at(b));
        y->setRange(0, top);
        y->applyNiceNumbers();
        if (c.summed) {
            // The amounts on an axis of their own, as a line in a second colour.
            auto* line = new QLineSeries;
            line->setName(QStringLiteral("Amount"));
            line->setColor(QColor::fromRgba(kPalette[5]));
            // A category axis puts category n at position n, so point b stands over bar b. Cents
            // become whole units: 12345 is drawn at 123.45.
            for (size_t b = 0; b < c.bars.size(); ++b)
                line->append(qreal(b), double(c.bars[b].amount) / 100.0);
            chart->addSeries(line);
            line->attachAxis(x);
            auto* right = new QValueAxis;
            right->setLabelFormat(QStringLiteral("%.0f"));
            chart->addAxis(right, Qt::AlignRight);
            line->attachAxis(right);
            double most = 1;
            for (const Bar& b : c.bars) most = std::max(most, double(b.amount) / 100.0);
            right->setRange(0, most);
            right->applyNiceNumbers();
        }
    }

    static void fillTable(QTableWidget* t, const Chart& c) {
        QStringList headers{QStringLiteral("Bar"), QStringLiteral("Records")};
        if (c.summed) headers << QStringLiteral("Hours") << QStringLiteral("Amount");
        // clear() drops the cells and the headers but not the row and column counts, so labels and
        // sizes are all set again below.
        t->clear();
        t->setColumnCount(int(headers.size()));
        t->setHorizontalHeaderLabels(headers);
        t->setRowCount(int(c.bars.size()));
        t->setAccessibleName(QString::fromStdString(c.title) + QStringLiteral(" figures"));
        for (int r = 0; r < int(c.bars.size()); ++r) {
            const Bar& b = c.bars[size_t(r)];
            auto cell = [&](int col, const QString& text, bool right) {
                auto* item = new QTableWidgetItem(text);
                if (right) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                t->setItem(r, col, item);
            };
            cell(0, QString::fromStdString(b.label), false);
            cell(1, QString::number(b.count), true);
            if (c.summed) {
                cell(2, decimalText(b.hours), true);
                cell(3, decimalText(b.amount), true);
            }
        }
        t->resizeColumnsToContents();
    }

    patterns::ProcedureEnv& m_env;
    print::PrinterSource m_printer;
    ui::Call& m_call;
    QPointer<ui::Window> m_window;
    GlanceCounts m_counts;
    std::vector<Panel> m_panels;
    size_t m_drawn = 0;  // charts drawn since the count ended
    QTimer m_timer;
    QTimer m_follow;
    // Declared after m_follow and so destroyed before it: the callbacks start that timer.
    std::vector<data::FileWatch::Subscription> m_watches;
};

}  // namespace

bool refreshGlance(QWidget* window) {
    // GlanceWindow has no Q_OBJECT, so findChild cannot tell its type from another QObject; the
    // object name set in the constructor decides, and it must stay unique among the window's
    // direct children.
    auto* glance = window ? window->findChild<GlanceWindow*>(QStringLiteral("GlanceWindow"),
                                                             Qt::FindDirectChildrenOnly)
                          : nullptr;
    if (!glance) return false;
    glance->refresh();
    return true;
}

ui::Procedure atAGlance(patterns::ProcedureEnv& env, print::PrinterSource printer) {
    return [&env, printer](ui::Call& call) {
        ui::takeRequest(call.thread());
        env.errors.setProcedure("AtAGlance");
        ui::Window* window = env.builder.build(glanceWindow());
        // Owned by `window` as its QObject parent, so nothing here deletes it.
        new GlanceWindow(env, printer, call, window);
        call.open(window);
    };
}

std::shared_ptr<print::ReportDocument> glanceDocument(const QString& title,
                                                      runtime::DayNumber today,
                                                      const std::vector<QImage>& charts) {
    // Letter landscape: 11 x 8.5 inches, half-inch margins; the charts two across.
    print::ReportLayout layout;
    // Lengths are in thousandths of an inch: 500 + 10000 + 500 is the 11 inches across, 500 + 7500
    // + 500 the 8.5 down.
    layout.paper = QPageSize(QPageSize::Letter);
    layout.orientation = QPageLayout::Landscape;
    layout.bodyX = 500;
    layout.bodyY = 500;
    layout.bodyW = 10000;
    layout.bodyH = 7500;
    print::Band band;
    band.w = 10000;
    band.h = 7500;
    print::ReportItem heading;
    heading.kind = print::ItemKind::Text;
    heading.text = title;
    heading.w = 6000;
    heading.h = 300;
    heading.font = print::ReportFont{QStringLiteral("Arial"), 14, 700};
    band.items.push_back(heading);
    print::ReportItem date;
    date.kind = print::ItemKind::Field;
    date.text = QStringLiteral("THEDATE");
    date.picture = QStringLiteral("@d2");
    date.x = 7000;
    date.w = 3000;
    date.h = 300;
    date.align = print::AlignRight;
    band.items.push_back(date);
    // Rounded up to full rows, and at least one so that an empty set of charts does not divide by
    // zero. The top 400 are kept for the heading and date. Five charts give 3 rows and cells of
    // min(2400, 7100 / 3) = 2366 high; two give one row, capped at 2400.
    const int rows = std::max<int>(1, int((charts.size() + 1) / 2));
    const int cellW = 5000, cellH = std::min(2400, (7500 - 400) / rows);
    for (size_t i = 0; i < charts.size(); ++i) {
        print::ReportItem pic;
        pic.kind = print::ItemKind::Image;
        pic.image = charts[i];
        // Kept in its own proportions inside its cell.
        const QSizeF fit =
            QSizeF(charts[i].size()).scaled(QSizeF(cellW - 100, cellH - 100), Qt::KeepAspectRatio);
        // With five pictures of 680 x 440 the room in a cell is 4900 x 2266 and each becomes 3502
        // x 2266; the fourth goes to x 5000, y 2766.
        pic.x = int(i % 2) * cellW;
        pic.y = 400 + int(i / 2) * cellH;
        pic.w = int(fit.width());
        pic.h = int(fit.height());
        band.items.push_back(pic);
    }
    layout.detail = band;
    auto doc = std::make_shared<print::ReportDocument>(layout);
    // The callback answers any field name with the date, which holds as long as THEDATE is the
    // band's only field.
    doc->printDetail([today](const std::string&) { return runtime::Value(std::int64_t(today)); });
    return doc;
}

}  // namespace vx::glance
