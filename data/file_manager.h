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
#include <utility>
#include <vector>

#include "data/data_messages.h"
#include "data/numbering.h"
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
    // Whether another station committed to the file since this was last asked (the
    // driver's change watch); false while it is not open on disk, which it never opens.
    bool changedElsewhere() { return isOpenOnDisk() && m_file->changedElsewhere(); }
    bool readOnly() const { return m_mode == storage::OpenMode::ReadOnlyShared; }

    // Makes sure the file is open on disk (the deferred open). Ok, Failed ("File Usage
    // Error" when nobody opened it) or Fatal.
    Outcome ensureOpen();
    // The records a file this station creates starts with (none by default), added as
    // it is first opened; a file that cannot be filled stays empty and usable.
    void setNewFileRecords(std::vector<storage::Record> records) {
        m_newFileRecords = std::move(records);
    }
    // The driver's file, open on disk, for the few places that read and write it
    // directly; nullptr (after the message) when it cannot be opened.
    storage::DataFile* file();

    // The first record with the key values that are in the buffer. When there is none
    // the buffer is cleared and the answer is Failed, without a message.
    Outcome fetch(int key);
    // Numbers the record in the buffer with the next free value of the auto-number key
    // (through the numbering service) and adds it at once; the reservation is then
    // pending, under the record's position, which the buffer now holds. Several may be
    // pending at once, one for each insert form open. The number is also past every
    // number the children (addReservationChild) carry for their link, or passed over one
    // by one where the child's key orders them as text (avoidChildNumbers): a new record
    // never takes on the children of one that was deleted or that another tool numbered.
    Outcome reserveNumber();
    bool reservationPending() const { return !m_reservations.empty(); }
    bool reserved(storage::Position position) const;
    // Gives back the reservation at `held`'s position: in one transaction, deletes the
    // records that children of this file (addReservationChild) added at this station
    // under its number while it was pending (each by its position and a version this
    // station gave it: one another station or tool wrote under the number stays),
    // and the reserved record itself, but only while it still is the record that was
    // reserved (same position, and the version it was added with, this file manager
    // wrote, or `held` carries, as a form's button writing it directly leaves it: another
    // station may have deleted it, and SQLite may have given its position to another
    // record). A lock in the way is tried again a
    // few times; then "Record was not deleted" tells the user, the answer is Failed and
    // the reservation stays pending (the file's last close tries again). Ok when given
    // back, when nothing was reserved there, or when the record is no longer the one
    // reserved (nothing is deleted then).
    Outcome cancelReservation(const storage::Record& held);
    // A caller that rewrote `rec` through the driver tells it here: when it is a pending
    // reservation, its new version is still this station's to give back.
    void rewritten(const storage::Record& rec);
    // Gives back every pending reservation; Failed when any stays pending.
    Outcome cancelReservation();
    // Records of `child` whose link fields (child field, from this file's field) hold
    // a reserved record's values go with it when its number is given back.
    void addReservationChild(FileManager& child, int childKey,
                             std::vector<std::pair<int, int>> links);
    // For the other ways of numbering a record of this file (the imports, the transfer),
    // the children's numbers as a reservation reads them: openChildren() before the
    // write transaction (a file cannot join the connection inside one) opens each child
    // on disk, one nobody has open until this file's last close; false after the
    // message of one that cannot be opened. avoidChildNumbers() then has `numbering` (of
    // this file) pass over the numbers they carry; false when one is not open.
    bool openChildren();
    bool avoidChildNumbers(Numbering& numbering);
    // Writes the buffer: over the reserved record if the buffer holds a pending
    // reservation's position, else as a new record. A duplicate names the first key, in
    // registration order, it breaks.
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

    // Shown while a file's search index is built again at open (a file another tool
    // changed, or one that has none yet): the application hands it a progress window.
    // Told (0, 0) when the rebuild has ended, however it ended.
    void setRebuildProgress(storage::Progress progress) { m_rebuildProgress = std::move(progress); }

    // The last storage error met, for %ErrorText.
    const storage::Error& lastError() const { return m_lastError; }
    runtime::ErrorManager::Fields fields(const storage::Error& e,
                                         const std::string& message = {}) const;

private:
    void seedNewFile();
    Outcome showAndFail(Msg m, const storage::Error& e, const std::string& message = {});
    Outcome readResult(const storage::Error& e);
    storage::Error rebuildSearch();

    const FileDef& m_def;
    RecordBuffer& m_buffer;
    storage::Database& m_db;
    runtime::ErrorManager& m_errors;
    storage::DataFile* m_file = nullptr;
    storage::OpenMode m_mode = storage::OpenMode::ReadWriteShared;
    int m_users = 0;
    // A number reserved and not yet written over or given back: the record as added,
    // and every version this station gave it since (a form's "Set LCL" rewrites it; a
    // rolled-back rewrite leaves an earlier one in the file).
    struct Reservation {
        storage::Record record;
        std::vector<std::int64_t> versions;
    };
    std::vector<Reservation> m_reservations;
    struct ReservationChild {
        FileManager* fm;
        int key;
        std::vector<std::pair<int, int>> links;  // parent field, child field
    };
    std::vector<ReservationChild> m_reservationChildren;
    // One attempt at giving back `r`: Ok when done (or nothing of it is left to delete).
    storage::Error giveBack(const Reservation& r);
    // The children's files, open on disk (one nobody has open is opened and listed in
    // `opened`, for the caller to close); an error when one cannot be opened.
    // m_heldChildren: those a reservation opened, closed at this file's last close.
    storage::Error childFiles(std::vector<storage::DataFile*>& files,
                              std::vector<FileManager*>& opened);
    // A reservation begins or ends: the children note what they add meanwhile.
    void watchChildren(int delta);
    void eraseReservation(std::vector<Reservation>::iterator it);

    // As a child: the records this station added while a parent's reservation was
    // pending, with every version it gave them, so that giving the parent's number back
    // takes these and nothing else.
    struct Added {
        storage::Position position;
        std::vector<std::int64_t> versions;
    };
    std::vector<Added> m_added;
    int m_watchers = 0;
    std::vector<FileManager*> m_heldChildren;
    void noteAdded(const storage::Record& rec);
    void noteRewritten(const storage::Record& rec);
    storage::Error m_lastError;
    storage::Progress m_rebuildProgress;
    std::vector<storage::Record> m_newFileRecords;
};

// How long a file waits for a lock another station left behind before access is denied.
inline constexpr int kLockRecoverySeconds = 10;
// How often giving back a reserved number is tried before the user is told.
inline constexpr int kGiveBackAttempts = 3;

// How long a long job (the contact import) leaves the files unlocked between two of its
// batches. A station waiting for a write lock tries again every 20 ms at the longest, so
// it gets its turn in the pause; a job that began its next batch at once would win every
// race and starve it past its two seconds.
inline constexpr std::chrono::milliseconds kBatchPause{40};
// How long a batch of bulk writing (the purge, the lead and contact imports) adds or
// changes records before it commits. Its commit comes on top: at 1,000,000 contacts it
// takes about as long again, since it rewrites most pages of the keys the batch
// touched, so that a batch with its commit stays within about 0.8 s. The window is then
// painted and its Cancel answered at least once a second, and a station waiting for the
// lock (two seconds) has its turn well in time. Each commit rewrites those pages however
// few records the batch held, so a shorter batch means more commits: at 250 ms the lead
// import made half as many batches again and took a fifth longer.
inline constexpr std::chrono::milliseconds kBulkSlice{400};
// How many batches in a row a long job tries again when one is undone (its transaction
// cannot begin or its commit fails) before it stops and tells the user.
inline constexpr int kBatchAttempts = 8;

}  // namespace vx::data
