// The transfer runs under one write lock over TLCont and Contacts: the accounting contact
// is read again inside it (another station may have moved or changed it since the list
// was read), numbered when its own number is unusable, added, and deleted. Only then is
// the transaction committed; any failure before that rolls both files back.
//
// The add and the delete go through the storage driver, not the file managers: the
// Contacts file manager's reservation belongs to whichever customer form is adding a
// contact at the moment, and its insert would write over that reserved record.

#include "transfer/accounting_transfer.h"

#include <algorithm>
#include <utility>

#include "data/data_messages.h"
#include "data/field_ids.h"
#include "data/numbering.h"
#include "platform/storage/database.h"

namespace vx::transfer {

namespace con = data::con;
namespace tlc = data::tlc;

void fillContactFromTLCont(data::RecordBuffer& contact, const data::RecordBuffer& tlc) {
    contact.clear();
    // In the order of the mapping; a value that does not fit (a number of more than seven
    // digits, a day past the last date) leaves the cleared value.
    static constexpr std::pair<int, int> kMapping[] = {
        {con::PID, tlc::PID},     {con::RCDATE, tlc::RCL},       {con::SID, tlc::SID},
        {con::CONTACT, tlc::CON}, {con::COMPANY, tlc::COM},      {con::AD1, tlc::AD1},
        {con::AD2, tlc::AD2},     {con::CITY, tlc::CIT},         {con::STATE, tlc::STA},
        {con::ZIP, tlc::ZIP},     {con::TP1, tlc::TL1},          {con::TP1E, tlc::PH1EXT},
        {con::TP2, tlc::TL2},     {con::TP2E, tlc::PH2EXT},      {con::FAX, tlc::FAX},
        {con::EMAIL, tlc::EMAIL}, {con::USER1, tlc::US1},        {con::USER2, tlc::US2},
        {con::USER3, tlc::US3},   {con::USER4, tlc::US4},        {con::USER5, tlc::US5},
        {con::USER6, tlc::US6},   {con::REMARKS, tlc::COMMENTS},
    };
    // CON:FAXE stays blank: the accounting contact's fax has no extension.
    for (auto [to, from] : kMapping) data::assign(contact, to, tlc, from);
}

namespace {

// Shows a data-layer message about `fm`'s file and answers Failed.
TransferOutcome fail(data::FileManager& fm, data::Msg m, const storage::Error& e,
                     const std::string& message = {}) {
    data::show(fm.errors(), m, fm.fields(e, message));
    return {TransferResult::Failed, 0};
}

}  // namespace

TransferOutcome transferTLCont(data::DataFiles& files, storage::Position position,
                               runtime::DayNumber today) {
    if (position == 0) return {};
    data::DataFiles::Set& from = files.tlcont();
    data::DataFiles::Set& to = files.contacts();
    from.rm.open();
    to.rm.open();
    struct Closer {
        data::DataFiles::Set& a;
        data::DataFiles::Set& b;
        ~Closer() {
            b.rm.close();
            a.rm.close();
        }
    } closer{from, to};

    storage::DataFile* source = from.fm.file();
    storage::DataFile* target = source ? to.fm.file() : nullptr;
    if (!source || !target) return {TransferResult::Failed, 0};  // the open failure was shown
    // The numbers the contacts' children carry are read in the transaction below.
    if (!to.fm.openChildren()) return {TransferResult::Failed, 0};

    // Every message below waits until the transaction has ended.
    runtime::ErrorManager::Deferral deferral(files.errors());
    storage::Transaction tx(files.database(), {target, source});
    if (!tx.beginError().ok()) return fail(to.fm, data::Msg::TransactionCancelled, tx.beginError());

    storage::Record read;
    storage::Error e = source->reget(position, read);
    if (e.code == storage::RecordNotAvailable) return {};
    if (!e.ok()) return fail(from.fm, data::Msg::RecordRetrieval, e);
    from.buffer.record() = std::move(read);

    data::RecordBuffer& contact = to.buffer;
    fillContactFromTLCont(contact, from.buffer);
    contact.setDate(con::IMPDATE, today ? today : runtime::SystemClock().today());
    std::int64_t pid = contact.number(con::PID);
    auto undo = [&contact] {
        // The rolled-back record is in neither file.
        contact.record().position = 0;
        contact.record().version = 0;
    };
    contact.record().position = 0;
    if (pid > 0) {
        e = target->add(contact.record());
    } else {
        // Without a number of its own the contact would be missing from con:KeyPID, where
        // the Customers browse lists it and its issues and work log find it. The number
        // is past every contact's and every waiting accounting contact's: that one keeps
        // its own when it is moved in turn; and none that issues or work records of a
        // contact that is gone carry.
        data::Numbering numbering(to.fm.def(), *target);
        numbering.alsoAvoid({source, &from.fm.def(), tlc::PID, -1});
        e = to.fm.avoidChildNumbers(numbering)
                ? numbering.addNumbered(contact)
                : storage::Error{storage::FileNotOpen,
                                 "a file of the contacts' issues or work is not open"};
        pid = contact.number(con::PID);
    }
    if (!e.ok()) {
        undo();
        if (e.code == storage::CreatesDuplicateKey)
            return fail(to.fm, data::Msg::DuplicateKey, e,
                        to.fm.def().keys[size_t(con::KeyPID)].name);
        return fail(to.fm, data::Msg::RecordInsert, e);
    }
    e = source->remove(from.buffer.record());
    if (!e.ok()) {
        tx.rollback();
        undo();
        return fail(from.fm, data::Msg::RecordNotDeleted, e);
    }
    e = tx.commit();
    if (!e.ok()) {
        undo();
        return fail(to.fm, data::Msg::RecordInsert, e);
    }
    return {TransferResult::Moved, pid};
}

}  // namespace vx::transfer
