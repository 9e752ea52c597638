/*
 * Lets the user pick a data file and a path, and has that file written as CSV. exportFile() builds
 * the window and attaches an ExportFileBinding, which fills the list and turns a click on ?EXPORT
 * into ask() and then write(). The file dialog and the export both answer later through callbacks,
 * so each callback holds a QPointer to the binding and does nothing once the window has gone.
 */
#include "exchange/file_export.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "exchange/exchange_windows.h"
#include "exchange/export_file.h"
#include "exchange/file_choice.h"

namespace vx::exchange {

namespace {

// The files in the order ?DATAFILE offers them.
constexpr data::FileId kFiles[] = {data::FileId::Contacts, data::FileId::Leads,
                                   data::FileId::Issue,    data::FileId::Work,
                                   data::FileId::Cat,      data::FileId::TLCont};

class ExportFileBinding : public QObject {
public:
    ExportFileBinding(patterns::ProcedureEnv& env, ui::Call& call, ui::Window* window)
        : QObject(window), m_env(env), m_call(call), m_window(window) {
        // Filled from kFiles in its order, so a position in the list is also an index into kFiles;
        // ask() relies on that.
        if (auto* files = m_window->control<QComboBox>("?DATAFILE"))
            for (data::FileId id : kFiles)
                files->addItem(QString::fromStdString(m_env.data.of(id).fm.def().displayName));
        if (auto* b = m_window->control<QPushButton>("?EXPORT"))
            connect(b, &QPushButton::clicked, this, [this] { ask(); });
        if (auto* b = m_window->control<QPushButton>("?CLOSE"))
            connect(b, &QPushButton::clicked, this, [this] { m_window->close(); });
    }

private:
    void ask() {
        auto* files = m_window->control<QComboBox>("?DATAFILE");
        // Without the list the first file, Contacts, is taken; a list with nothing selected gives
        // -1 and ends the matter.
        const int at = files ? files->currentIndex() : 0;
        if (at < 0) return;
        chooseFile(m_window, m_env.errors, FileChoice::Save, "Export to", {"CSV files (*.csv)"},
                   [self = QPointer(this), at](const QString& path, const QString&) {
                       // In physical order: a key that leaves out empty values would
                       // leave records out.
                       if (self) self->write(kFiles[at], path.toStdString());
                   });
    }

    void write(data::FileId id, const std::string& path) {
        // Held by the export and by the answer below, so the count outlives this method.
        auto written = std::make_shared<std::int64_t>(0);
        QPointer<ExportFileBinding> self(this);
        const QString file = QString::fromStdString(path);
        m_call.call(
            exportProcedure(m_env, id, {}, path, ExportFormat::Csv, written),
            [self, written, file](ui::Response r) {
                if (!self) return;
                if (auto* l = self->m_window->control<QLabel>("?MESS"))
                    l->setText(r == ui::RespCompleted
                                   ? QString("%1 records written to %2").arg(*written).arg(file)
                                   : QString("Nothing was written."));
            });
    }

    patterns::ProcedureEnv& m_env;
    ui::Call& m_call;
    QPointer<ui::Window> m_window;
};

}  // namespace

ui::Procedure exportFile(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        env.errors.setProcedure("ExportFile");
        ui::takeRequest(call.thread());
        ui::Window* window = env.builder.build(exportFileWindow());
        // The window is the binding's QObject parent and deletes it, so no pointer is kept here.
        new ExportFileBinding(env, call, window);
        call.open(window);
    };
}

}  // namespace vx::exchange
