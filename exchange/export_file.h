#pragma once
// An export written to a file the user chose: the records of a view as CSV, or contacts
// as vCard 4.0, with a message that says how many records went where, or why none did.
// The export is written to a temporary beside the chosen file (runtime::WholeFile: made
// exclusively, under a name nobody can predict) and moved over it once complete and on
// the disk, so a failed or cancelled export leaves whatever was there before and no
// temporary. One left by an export killed with its process is removed by the next export
// to that folder.
//
// FileExport runs in steps (contact_export.h's ExportRun), for the progress window of
// exportProcedure(), which the Customers browse's button and the "Export ..." window call.

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "data/data_files.h"
#include "exchange/contact_export.h"
#include "patterns/procedure_env.h"
#include "platform/runtime/whole_file.h"
#include "platform/storage/view.h"
#include "platform/ui/logical_thread.h"

namespace vx::exchange {

enum class ExportFormat { Csv, VCard };

// vCard for a name ending in ".vcf" or ".vcard" (without case), else CSV.
ExportFormat exportFormatOf(const std::string& path);
// The format a file chosen in the save dialog is written in: the one its name says
// (".csv", ".vcf", ".vcard"), else the one of the filter it was chosen under.
ExportFormat exportFormatChosen(const std::string& path, const std::string& filter);

class FileExport {
public:
    enum class State { Idle, Running, Complete, Failed, Cancelled };

    // `set` must be opened by the caller while the export lives. vCard only for
    // Contacts; another file is written as CSV.
    FileExport(data::DataFiles::Set& set, storage::ViewSpec viewSpec, std::string path,
               ExportFormat format);
    ~FileExport();  // an export not complete leaves nothing behind
    FileExport(const FileExport&) = delete;
    FileExport& operator=(const FileExport&) = delete;

    // Removes the folder's leftovers and opens the file and the temporary written beside
    // the chosen one; false after a message.
    bool begin();
    // Writes pages until `budget` has passed; true while records are left. At the end the
    // file is moved into place and the count told, or the failure.
    bool step(std::chrono::milliseconds budget);
    // Ends a running export: nothing at the chosen path changes.
    void cancel();

    State state() const { return m_state; }
    std::int64_t written() const { return m_run ? m_run->written() : m_written; }
    // The records of the file when the export began: at most what it writes.
    std::int64_t total() const { return m_total; }

private:
    bool fail(const std::string& why);
    void dropPart();

    data::DataFiles::Set& m_set;
    storage::ViewSpec m_viewSpec;
    std::string m_path;
    ExportFormat m_format;
    State m_state = State::Idle;
    std::unique_ptr<runtime::WholeFile> m_out;
    std::unique_ptr<ExportRun> m_run;
    std::int64_t m_written = 0, m_total = 0;
};

// One FileExport from begin to end, without a window; true when Complete.
bool exportToFile(data::DataFiles::Set& set, const storage::ViewSpec& viewSpec,
                  const std::string& path, ExportFormat format, std::int64_t& written);

// A procedure that exports to `path` under the progress window (the thermometer against
// the file's count, Cancel), in timer-driven steps so every window stays painted; its
// caller waits for it through its continuation: RespCompleted when the file was
// written. `written`, when given, holds the count at the end. `env` must outlive it.
ui::Procedure exportProcedure(patterns::ProcedureEnv& env, data::FileId file,
                              storage::ViewSpec viewSpec, std::string path, ExportFormat format,
                              std::shared_ptr<std::int64_t> written = {});

// The step of an export under its window: about a time slice, then the pause in which
// other stations and the windows have their turn.
inline constexpr std::chrono::milliseconds kExportSlice{250};
// The slice the export window uses: kExportSlice, shortened by tests that need to act
// between two steps whatever the machine's speed (a step writes at least one page).
inline std::chrono::milliseconds exportSlice = kExportSlice;

}  // namespace vx::exchange
