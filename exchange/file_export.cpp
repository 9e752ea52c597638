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
    ExportFileBinding(patterns::ProcedureEnv& env, ui::Window* window)
        : QObject(window), m_env(env), m_window(window) {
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
        const int at = files ? files->currentIndex() : 0;
        if (at < 0) return;
        chooseFile(m_window, FileChoice::Save, "Export to", {"CSV files (*.csv)"},
                   [self = QPointer(this), at](const QString& path, const QString&) {
                       if (self) self->write(kFiles[at], path.toStdString());
                   });
    }

    void write(data::FileId id, const std::string& path) {
        data::DataFiles::Set& set = m_env.data.of(id);
        set.rm.open();
        // In physical order: a key that leaves out empty values would leave records out.
        const storage::ViewSpec viewSpec;
        std::int64_t written = 0;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool ok = exportToFile(set, viewSpec, path, ExportFormat::Csv, written);
        QApplication::restoreOverrideCursor();
        set.rm.close();
        if (auto* l = m_window->control<QLabel>("?MESS"))
            l->setText(ok ? QString("%1 records written to %2")
                                .arg(written)
                                .arg(QString::fromStdString(path))
                          : QString("Nothing was written."));
    }

    patterns::ProcedureEnv& m_env;
    QPointer<ui::Window> m_window;
};

}  // namespace

ui::Procedure exportFile(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        env.errors.setProcedure("ExportFile");
        ui::takeRequest(call.thread());
        ui::Window* window = env.builder.build(exportFileWindow());
        new ExportFileBinding(env, window);
        call.open(window);
    };
}

}  // namespace vx::exchange
