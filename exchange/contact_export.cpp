/*
 * Writes the records of a view to a stream as CSV rows or vCards, page by page, so that a caller
 * can do other work between pages. ExportRun opens the view and, for CSV, writes the header when
 * constructed; step() then reads and writes pages until its time is used up or the run ends.
 * exportCsv and exportVCards drive the same run to its end in one call. An end and a failure both
 * stop the stepping, so the error has to be read afterwards to tell them apart.
 */
#include "exchange/contact_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "exchange/csv_writer.h"
#include "exchange/import_fields.h"
#include "exchange/text_encoding.h"
#include "platform/runtime/day_number.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/time_number.h"
#include "platform/storage/view.h"

namespace vx::exchange {

namespace {

constexpr int kPage = 200;

// A value that is not text gives an empty string rather than an exception, so numeric columns must
// go through exportText instead.
std::string textOf(const storage::Record& r, int field) {
    const auto* s = std::get_if<std::string>(&r.values[size_t(field)]);
    return s ? *s : std::string();
}

}  // namespace

// Text is returned as stored; every other value must be a 64-bit integer, or std::get throws. The
// field's type then decides how that number is written, and a null date or an invalid time becomes
// an empty cell.
std::string exportText(const data::FileDef& def, const storage::Record& record, int field) {
    const data::FieldDef& fd = def.field(field);
    const storage::Value& v = record.values[size_t(field)];
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    const std::int64_t n = std::get<std::int64_t>(v);
    char text[32];
    switch (fd.type) {
        case data::FieldType::Date: {
            const runtime::CivilDate d = runtime::dateFromDay(n);
            if (d.isNull()) return {};
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
            return text;
        }
        case data::FieldType::Time: {
            if (!runtime::isValidTime(n)) return {};
            const runtime::TimeParts t = runtime::timeParts(n);
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hours, t.minutes, t.seconds);
            std::string out = text;
            // Hundredths appear only when there are some: 9:05 gives "09:05:00", and with 5
            // hundredths "09:05:00.05".
            if (t.hundredths != 0) {
                std::snprintf(text, sizeof text, ".%02d", t.hundredths);
                out += text;
            }
            return out;
        }
        case data::FieldType::Decimal:
            return runtime::Decimal(n, fd.places).toString();
        default:
            return std::to_string(n);
    }
}

// Header and rows both take their columns from here, in the same order, which keeps each value
// under its caption.
std::vector<int> exportedFields(const data::FileDef& def) {
    std::vector<int> out;
    for (int f = 0; f < def.columnCount(); ++f)
        if (!def.field(f).stamped) out.push_back(f);
    return out;
}

std::vector<std::string> exportHeader(const data::FileDef& def) {
    std::vector<std::string> header;
    for (int f : exportedFields(def)) header.push_back(fieldCaption(def, f));
    return header;
}

storage::Error exportCsv(storage::DataFile& file, const data::FileDef& def,
                         const storage::ViewSpec& viewSpec, std::ostream& out,
                         std::int64_t& written) {
    ExportRun run(file, def, viewSpec, out, ExportRun::Kind::Csv);
    // The budget only bounds one call of step(); the loop goes on until the run ends, however long
    // that takes.
    while (run.step(std::chrono::hours(1))) {
    }
    written = run.written();
    return run.error();
}

// An `err` of 0 means the stream failed without the system giving a reason, so a fixed text stands
// in for it.
storage::Error exportWriteError(int err) {
    if (err == ENOSPC || err == EDQUOT) return {storage::DiskFull, std::strerror(err)};
    return {storage::DiskError, err ? std::strerror(err) : "the export file could not be written"};
}

VCard contactCard(const storage::Record& c) {
    namespace con = data::con;
    VCard card;
    card.formattedName = textOf(c, con::CONTACT);
    card.organization = textOf(c, con::COMPANY);
    // A phone without a number is left out even when its second field is filled.
    if (const std::string p = textOf(c, con::TP1); !p.empty())
        card.phones.push_back({p, textOf(c, con::TP1E), {"work", "voice"}});
    if (const std::string p = textOf(c, con::TP2); !p.empty())
        card.phones.push_back({p, textOf(c, con::TP2E), {"voice"}});
    if (const std::string p = textOf(c, con::FAX); !p.empty())
        card.phones.push_back({p, textOf(c, con::FAXE), {"fax"}});
    if (const std::string e = textOf(c, con::EMAIL); !e.empty()) card.emails.push_back(e);
    VCard::Address a;
    a.street = textOf(c, con::AD1);
    a.extended = textOf(c, con::AD2);
    a.locality = textOf(c, con::CITY);
    a.region = textOf(c, con::STATE);
    a.postalCode = textOf(c, con::ZIP);
    // The parts are joined only to test that at least one is filled; a wholly empty address is not
    // added.
    if (!(a.street + a.extended + a.locality + a.region + a.postalCode).empty())
        card.addresses.push_back(std::move(a));
    card.note = textOf(c, con::REMARKS);
    // Through exportText, as textOf would return nothing for a date stored as a number.
    card.birthday = exportText(data::contactsDef(), c, con::DOB);
    return card;
}

storage::Error exportVCards(storage::DataFile& contacts, const storage::ViewSpec& viewSpec,
                            std::ostream& out, std::int64_t& written) {
    ExportRun run(contacts, data::contactsDef(), viewSpec, out, ExportRun::Kind::VCards);
    while (run.step(std::chrono::hours(1))) {
    }
    written = run.written();
    return run.error();
}

ExportRun::ExportRun(storage::DataFile& file, const data::FileDef& def,
                     const storage::ViewSpec& viewSpec, std::ostream& out, Kind kind)
    : m_file(file), m_def(def), m_out(out), m_kind(kind) {
    storage::ViewSpec all = viewSpec;
    all.withMemos = true;  // every field, and a card's remarks
    m_view = m_file.view(all, m_error);
    if (!m_view) {
        // Without a view the run is finished before it starts: step() returns false at once and
        // error() tells why.
        m_done = true;
        return;
    }
    if (m_kind == Kind::Csv) {
        // Written before any record is read, so an empty view still yields a file with its header.
        m_out << kUtf8Bom;
        writeCsvRow(m_out, exportHeader(m_def));
        m_fields = exportedFields(m_def);
        m_row.resize(m_fields.size());
    }
}

bool ExportRun::page() {
    std::vector<storage::Record> records;
    // Each page resumes after the last record read, not at a counted offset.
    m_error = m_last ? m_view->after(*m_last, kPage, records) : m_view->first(kPage, records);
    if (m_error.code == storage::RecordNotAvailable) m_error = {};
    if (!m_error.ok()) return false;
    int writeErr = 0;
    for (const storage::Record& r : records) {
        // Cleared before each write, so that a value left by an earlier call is not reported as
        // this write's failure.
        errno = 0;
        if (m_kind == Kind::Csv) {
            for (size_t i = 0; i < m_fields.size(); ++i)
                m_row[i] = exportText(m_def, r, m_fields[i]);
            writeCsvRow(m_out, m_row);
        } else {
            m_out << writeVCard(contactCard(r));
        }
        if (!m_out) {
            writeErr = errno;  // the failed write's, before another call can change it
            break;
        }
        ++m_written;
    }
    if (!records.empty()) m_last = records.back();
    // Tested outside the loop as well, so a header that could not be written is reported even when
    // there are no records.
    if (!m_out) {
        m_error = exportWriteError(writeErr);
        return false;
    }
    // A short page is the last. With 450 records the pages hold 200, 200 and 50; with 400 a third,
    // empty page ends the run.
    return int(records.size()) == kPage;
}

bool ExportRun::step(std::chrono::milliseconds budget) {
    if (m_done) return false;
    const auto until = std::chrono::steady_clock::now() + budget;
    // At least one page is done per call, so even a budget of zero makes progress; the time is
    // checked only between pages.
    do {
        if (!page()) {
            m_done = true;
            return false;
        }
    } while (std::chrono::steady_clock::now() < until);
    return true;
}

}  // namespace vx::exchange
