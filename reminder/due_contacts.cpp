/*
 * Reads the due contacts out of the contacts file into plain DueContact copies, and formats one
 * such copy as a line of text. readDueContacts opens the database, the file and a filtered view in
 * that order, then walks the view page by page. A failure at any of these steps returns early or
 * ends the walk with `error` set and `readable` still false. dueLine works from the copy alone, so
 * it needs no open file.
 */
#include "reminder/due_contacts.h"

#include "data/dictionary.h"
#include "data/field_ids.h"
#include "data/recall_filter.h"
#include "platform/runtime/picture.h"
#include "platform/storage/database.h"

namespace vx::reminder {

namespace con = data::con;

namespace {
constexpr int kPage = 100;

// std::get throws when the value holds another type, so `f` must be a text field; number fields go
// through r.integer.
std::string text(const storage::Record& r, int f) { return std::get<std::string>(r.values[f]); }

DueContact dueContact(const storage::Record& r) {
    DueContact c;
    c.pid = r.integer(con::PID);
    c.contact = text(r, con::CONTACT);
    c.company = text(r, con::COMPANY);
    c.phone1 = text(r, con::TP1);
    c.ext1 = text(r, con::TP1E);
    c.phone2 = text(r, con::TP2);
    c.ext2 = text(r, con::TP2E);
    c.recallDate = runtime::DayNumber(r.integer(con::RCDATE));
    c.recallTime = std::int32_t(r.integer(con::RCLTIME));
    return c;
}
}  // namespace

DueList readDueContacts(const std::string& directory, runtime::DayNumber today, int shown) {
    DueList out;
    auto db = storage::openSqliteDatabase(directory);
    storage::DataFile* file = db ? db->file(data::contactsDef().table) : nullptr;
    if (!file) {
        out.error = "The data folder cannot be read.";
        return out;
    }
    if (auto e = file->open(storage::OpenMode::ReadOnlyShared); !e.ok()) {
        out.error = "The contacts file cannot be read (" + e.describe() + ").";
        return out;
    }
    storage::ViewSpec viewSpec;
    viewSpec.key = con::KeyRCDate;
    viewSpec.filter = data::dueFilter(today);
    viewSpec.withMemos = false;
    storage::Error e;
    auto view = file->view(viewSpec, e);
    if (!view || !e.ok()) {
        out.error = "The contacts file cannot be read (" + e.describe() + ").";
        file->close();
        return out;
    }
    // With 250 due contacts the pages hold 100, 100 and 50, and the short one ends the loop. With
    // exactly 200 the second page is full, so a third read is made and its empty page ends it.
    std::vector<storage::Record> page;
    e = view->first(kPage, page);
    while (e.ok() && !page.empty()) {
        out.count += std::int64_t(page.size());
        for (const auto& r : page)
            if (int(out.contacts.size()) < shown) out.contacts.push_back(dueContact(r));
        if (int(page.size()) < kPage) break;
        // A copy, because the next call refills `page` while it still needs the record to continue
        // from.
        const storage::Record last = page.back();
        e = view->after(last, kPage, page);
    }
    // The view goes before the file it was made from is closed. The read error is tested after
    // both, so a failed walk cleans up too.
    view.reset();
    file->close();
    // A failure part way leaves the count and contacts read so far in `out`, so callers must test
    // `readable` first.
    if (!e.ok()) {
        out.error = "The contacts file cannot be read (" + e.describe() + ").";
        return out;
    }
    out.readable = true;
    return out;
}

std::string dueLine(const DueContact& c) {
    static const auto picture = runtime::Picture::fromText("@d2");
    // As the Customers browse shows a phone; the picture leaves a number it cannot fill
    // (too short, or already written with punctuation) as it is.
    static const runtime::Picture phonePicture = runtime::Picture::literal("@P(###) ###-####PB");
    auto phone = [](const std::string& number, const std::string& ext) {
        std::string shown = phonePicture.format(runtime::Value(number));
        // A blank result from the picture falls back to the number as stored. If that is all
        // spaces too, find_last_not_of gives npos, npos + 1 wraps to 0 and the text becomes empty.
        if (shown.find_first_not_of(' ') == std::string::npos) shown = number;
        shown = shown.substr(0, shown.find_last_not_of(' ') + 1);
        return ext.empty() ? shown : shown + " x" + ext;
    };
    std::string line = runtime::displayText(runtime::Value(std::int64_t(c.recallDate)),
                                            picture ? &*picture : nullptr);
    line += "  " + c.contact;
    if (!c.company.empty()) line += (c.contact.empty() ? "" : ", ") + c.company;
    if (!c.phone1.empty()) line += "  " + phone(c.phone1, c.ext1);
    if (!c.phone2.empty()) line += " / " + phone(c.phone2, c.ext2);
    return line;
}

}  // namespace vx::reminder
