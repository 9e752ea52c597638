#pragma once
// The file manager of one data file: one per file for the whole process. It counts the
// file's users, opens the file on disk at the first operation that needs it (creating it
// when missing, falling back to read-only when write access is refused, rebuilding
// damaged keys), reserves auto-numbers by adding the numbered record at once, and writes
// the record buffer with duplicate-key and change detection. Every failure it meets is
// shown through the error manager with the standard messages; callers only look at the
// outcome.

#include <chrono>
#include <string>

#include "data/data_messages.h"
#include "data/record_buffer.h"
#include "platform/runtime/error_manager.h"
#include "platform/storage/database.h"

namespace vx::data {

enum class Outcome {
    Ok,
    Failed,   // a notice was shown (or, for fetch and end of file, nothing): the operation did not
              // happen
    Changed,  // update refused: another station changed the record; the buffer now holds its
              // version
    EndOfFile,  // next/previous ran off the end of the order; no message
    Fatal,      // a fatal message was shown
};

// Which text "Record Was Not Updated" shows: the plain one, or the longer one for a form
// whose entries Ctrl+' brings back from its history copy.
enum class ChangedText { Plain, FromRecallForm };

class FileManager {
public:
    FileManager(const FileDef& def, RecordBuffer& buffer, storage::Database& db,
                runtime::ErrorManager& errors);
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    const FileDef& def() const { return m_def; }
    RecordBuffer& buffer() { return m_buffer; }
    storage::Database& database() { return m_db; }
    runtime::ErrorManager& errors() { return m_errors; }
    const std::string& displayName() const { return m_def.displayName; }

    // Counts a user; the file is opened on disk by the first operation that needs it.
    void open();
    // Counts a user less; at zero the file is closed on disk.
    void close();
    int users() const { return m_users; }
    bool isOpenOnDisk() const { return m_file && m_file->isOpen(); }
    bool readOnly() const { return m_mode == storage::OpenMode::ReadOnlyShared; }

    // Makes sure the file is open on disk (the deferred open). Ok, Failed ("File Usage
    // Error" when nobody opened it) or Fatal.
    Outcome ensureOpen();
    // The driver's file, open on disk, for the few places that read and write it
    // directly; nullptr (after the message) when it cannot be opened.
    storage::DataFile* file();

    // The first record with the key values that are in the buffer. When there is none
    // the buffer is cleared and the answer is Failed, without a message.
    Outcome fetch(int key);
    // Numbers the record in the buffer with the next free value of the auto-number key
    // and adds it at once; the reservation is then pending.
    Outcome reserveNumber();
    bool reservationPending() const { return m_reserved != 0; }
    // Deletes the record added by a pending reservation.
    void cancelReservation();
    // Writes the buffer: over the reserved record if a number is reserved, else as a
    // new record. A duplicate names the first key, in registration order, it breaks.
    Outcome insert();
    // Writes the buffer over the record last read. `text` picks the text of "Record Was
    // Not Updated": a form that recalls the user's entries says so.
    Outcome update(ChangedText text);
    // Deletes the record in the buffer (by its position); "Record was not deleted" on failure.
    Outcome remove();

    storage::Position position() const { return m_buffer.position(); }
    Outcome reget(storage::Position position);

    // The order next/previous read in (a key index, or -1 for physical order).
    Outcome setOrder(int key);
    Outcome setOrderFrom(int key);  // from the key values in the buffer
    Outcome next();
    Outcome previous();

    // The last storage error met, for %ErrorText.
    const storage::Error& lastError() const { return m_lastError; }
    runtime::ErrorManager::Fields fields(const storage::Error& e,
                                         const std::string& message = {}) const;

private:
    Outcome showAndFail(Msg m, const storage::Error& e, const std::string& message = {});
    Outcome readResult(const storage::Error& e);

    const FileDef& m_def;
    RecordBuffer& m_buffer;
    storage::Database& m_db;
    runtime::ErrorManager& m_errors;
    storage::DataFile* m_file = nullptr;
    storage::OpenMode m_mode = storage::OpenMode::ReadWriteShared;
    int m_users = 0;
    storage::Position m_reserved = 0;
    storage::Error m_lastError;
};

// How long a file waits for a lock another station left behind before access is denied.
inline constexpr int kLockRecoverySeconds = 10;

// How long a long job (the recall-date purge, the lead import) leaves the files unlocked
// between two of its batches. A station waiting for a write lock tries again every 20 ms
// at the longest, so it gets its turn in the pause; a job that began its next batch at
// once would win every race and starve it past its two seconds.
inline constexpr std::chrono::milliseconds kBatchPause{40};
// How many batches in a row a long job tries again when one is undone (its transaction
// cannot begin or its commit fails) before it stops and tells the user.
inline constexpr int kBatchAttempts = 8;

}  // namespace vx::data
