/*
 * Runs the window that exports one whole data file: the user picks a file from a list, then a path
 * in a save dialog, and the records are written by exportProcedure(). exportFile() builds the
 * window and hangs an ExportFileBinding on it, which connects the buttons. A click then goes from
 * ask() through the file chooser's callback to write(), which calls the export and puts its
 * outcome in ?MESS. Both waits end in callbacks that may outlast the window, so they hold the
 * binding through a QPointer.
 */
#include "exchange/file_export.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "exchange/exchange_windows.h"
#include "exchange/export_file.h"
#include "platform/ui/file_choice.h"

namespace vx::exchange {

namespace {

// The files in the order ?DATAFILE offers them.
constexpr data::FileId kFiles[] = {data::FileId::Contacts, data::FileId::Leads,
                                   data::FileId::Issue,    data::FileId::Work,
                                   data::FileId::Cat,      data::FileId::TLCont};

// A QObject child of its window, which deletes it; the environment and the call are held by
// reference and must outlive it.
class ExportFileBinding : public QObject {
public:
    ExportFileBinding(patterns::ProcedureEnv& env, ui::Call& call, ui::Window* window)
        : QObject(window), m_env(env), m_call(call), m_window(window) {
        // Row n of the list is kFiles[n]; ask() turns the current row back into a file by that
        // index, so the rows must not be sorted or added to elsewhere.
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
        // An empty list box reports -1, which ends the request; a window without the control falls
        // back to row 0, the contacts.
        const int at = files ? files->currentIndex() : 0;
        if (at < 0) return;
        // Contacts are cards as well as rows; the other files have no card form.
        QStringList filters{"CSV files (*.csv)"};
        if (kFiles[at] == data::FileId::Contacts) filters << "vCard files (*.vcf)";
        ui::chooseFile(m_window, m_env.errors, ui::FileChoice::Save, "Export to", filters,
                       [self = QPointer(this), at](const QString& path, const QString& filter) {
                           // In physical order: a key that leaves out empty values would
                           // leave records out.
                           if (self)
                               self->write(
                                   kFiles[at], path.toStdString(),
                                   exportFormatChosen(path.toStdString(), filter.toStdString()));
                       });
    }

    void write(data::FileId id, const std::string& path, ExportFormat format) {
        // The dialog offers no card filter for these files, but a typed name ending in ".vcf"
        // still decides the format, so the pair has to be turned down here.
        if (format == ExportFormat::VCard && id != data::FileId::Contacts) {
            // Rows of another file in a name that says cards would mislead whoever opens it.
            m_env.errors.show("Export",
                              "Only the contacts can be written as vCards: choose a .csv name "
                              "for %File.",
                              runtime::MessageKind::Notice, {path, {}, {}});
            return;
        }
        // Shared between the export, which fills it in, and the continuation, which reads it,
        // since write() has returned long before either is done.
        auto written = std::make_shared<std::int64_t>(0);
        QPointer<ExportFileBinding> self(this);
        const QString file = QString::fromStdString(path);
        m_call.call(exportProcedure(m_env, id, {}, path, format, written), [self, written,
                                                                            file](ui::Response r) {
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
        // Not a leak: the constructor passes the window to QObject as parent.
        new ExportFileBinding(env, call, window);
        call.open(window);
    };
}

}  // namespace vx::exchange
