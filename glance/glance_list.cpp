// The list a bar of the glance opens: the bar's own view, so that it holds exactly the
// records the bar counted, in the view's key order, paged by keyset like every list.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include "data/data_messages.h"
#include "glance/glance_window.h"
#include "glance/glance_window_def.h"
#include "platform/ui/browse_list.h"
#include "platform/ui/window.h"

namespace vx::glance {

namespace {

// The number picks the columns in glanceListWindow: 1 for issues, 2 for the work log, 0 for
// contacts and anything else. The two must change together.
int listKind(data::FileId file) {
    return file == data::FileId::Issue ? 1 : file == data::FileId::Work ? 2 : 0;
}

// A child of the window it fills and deleted with it, which is why glanceList keeps no pointer
// once it returns.
class GlanceListWindow : public QObject {
public:
    GlanceListWindow(patterns::ProcedureEnv& env, ui::Window* window, Bar bar)
        : QObject(window), m_set(env.data.of(bar.file)), m_errors(env.errors) {
        setObjectName(QStringLiteral("GlanceListWindow"));
        m_set.rm.open();
        auto* table = window->control<QTableView>("?LIST");
        m_list = new ui::BrowseList(*window, table);
        std::vector<ui::BrowseColumn> columns;
        if (const ui::ControlDef* def = window->definition().control("?LIST"))
            for (const ui::ColumnDef& c : def->columns) {
                // A column whose name the buffer does not know keeps a negative index and no
                // places. Only Decimal fields pass on their places; other types get 0.
                const int field = m_set.buffer.indexOf(c.field.toStdString());
                const int places =
                    field >= 0 && m_set.buffer.def().field(field).type == data::FieldType::Decimal
                        ? m_set.buffer.def().field(field).places
                        : 0;
                columns.push_back({c, field, places});
            }
        m_list->setColumns(std::move(columns));
        m_list->setReadErrorHandler([this](const storage::Error& e) {
            data::show(m_errors, data::Msg::RecordRetrieval, m_set.fm.fields(e));
        });
        if (auto* close = window->control<QPushButton>("?CLOSE")) {
            connect(close, &QPushButton::clicked, window, &QWidget::close);
            window->setEscapeButton(close);
        }
        window->setWindowTitle(QString::fromStdString(bar.label) + QStringLiteral(" (") +
                               QString::number(bar.count) + QStringLiteral(")"));
        storage::Error e;
        // When the file does not open or the view cannot be made, the list stays without a view,
        // which glanceList checks before filling it.
        if (m_set.fm.ensureOpen() == data::Outcome::Ok && m_set.fm.file()) {
            auto view = m_set.fm.file()->view(bar.viewSpec, e);
            if (view) {
                ui::BrowseOrder order;
                // The blank record needs one value per column of the file, in the file's own
                // column order: an empty string for text, 0 for the rest.
                for (const auto& c : m_set.fm.file()->def().columns)
                    order.blank.values.push_back(c.type == storage::ColumnType::Text
                                                     ? storage::Value(std::string())
                                                     : storage::Value(std::int64_t(0)));
                m_list->setView(std::move(view), std::move(order));
            }
        }
        // The number comes from the bar's own copy, while the rows are read afresh, so writes
        // since the count can make the two differ.
        if (auto* count = window->control<QLabel>("?COUNT"))
            count->setText(QStringLiteral("%1 records counted").arg(bar.count));
    }
    ~GlanceListWindow() override {
        // The list's behaviour goes with this, which its window deletes first: its filters
        // would otherwise see the list's own children go after the list itself.
        delete m_list.data();
        // Pairs with the open in the constructor.
        m_set.rm.close();
    }

    ui::BrowseList* list() const { return m_list; }

private:
    data::DataFiles::Set& m_set;
    runtime::ErrorManager& m_errors;
    QPointer<ui::BrowseList> m_list;
};

}  // namespace

// The bar is copied into the procedure, so a later recount of the charts cannot change a list
// already open. `env` is held by reference and must outlive the procedure.
ui::Procedure glanceList(patterns::ProcedureEnv& env, Bar bar) {
    return [&env, bar](ui::Call& call) {
        ui::Window* window = env.builder.build(glanceListWindow(listKind(bar.file)));
        auto* w = new GlanceListWindow(env, window, bar);
        call.open(window);
        if (w->list()->model().view()) w->list()->fillFirst();
        w->list()->list()->setFocus();
    };
}

}  // namespace vx::glance
