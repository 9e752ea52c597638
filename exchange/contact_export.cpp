#include "exchange/contact_export.h"

#include <cstdio>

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

template <typename Each>
storage::Error eachRecord(storage::DataFile& file, const storage::ViewSpec& viewSpec, Each each) {
    storage::Error e;
    std::unique_ptr<storage::View> view = file.view(viewSpec, e);
    if (!view) return e;
    std::vector<storage::Record> page;
    for (e = view->first(kPage, page); e.ok() && !page.empty();
         e = view->after(page.back(), kPage, page)) {
        for (const storage::Record& r : page) each(r);
        if (int(page.size()) < kPage) break;
    }
    return e.code == storage::RecordNotAvailable ? storage::Error{} : e;
}

std::string textOf(const storage::Record& r, int field) {
    const auto* s = std::get_if<std::string>(&r.values[size_t(field)]);
    return s ? *s : std::string();
}

}  // namespace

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

std::vector<std::string> exportHeader(const data::FileDef& def) {
    std::vector<std::string> header;
    for (int f = 0; f < def.columnCount(); ++f) header.push_back(fieldCaption(def, f));
    return header;
}

storage::Error exportCsv(storage::DataFile& file, const data::FileDef& def,
                         const storage::ViewSpec& viewSpec, std::ostream& out,
                         std::int64_t& written) {
    written = 0;
    out << kUtf8Bom;
    writeCsvRow(out, exportHeader(def));
    std::vector<std::string> row(size_t(def.columnCount()));
    storage::ViewSpec all = viewSpec;
    all.withMemos = true;  // every field
    storage::Error e = eachRecord(file, all, [&](const storage::Record& r) {
        for (int f = 0; f < def.columnCount(); ++f) row[size_t(f)] = exportText(def, r, f);
        writeCsvRow(out, row);
        ++written;
    });
    if (e.ok() && !out) e = {storage::DriverError, "the export file could not be written"};
    return e;
}

VCard contactCard(const storage::Record& c) {
    namespace con = data::con;
    VCard card;
    card.formattedName = textOf(c, con::CONTACT);
    card.organization = textOf(c, con::COMPANY);
    if (const std::string p = textOf(c, con::TP1); !p.empty())
        card.phones.push_back({p, {"work", "voice"}});
    if (const std::string p = textOf(c, con::TP2); !p.empty())
        card.phones.push_back({p, {"voice"}});
    if (const std::string p = textOf(c, con::FAX); !p.empty()) card.phones.push_back({p, {"fax"}});
    if (const std::string e = textOf(c, con::EMAIL); !e.empty()) card.emails.push_back(e);
    VCard::Address a;
    a.street = textOf(c, con::AD1);
    a.extended = textOf(c, con::AD2);
    a.locality = textOf(c, con::CITY);
    a.region = textOf(c, con::STATE);
    a.postalCode = textOf(c, con::ZIP);
    if (!(a.street + a.extended + a.locality + a.region + a.postalCode).empty())
        card.addresses.push_back(std::move(a));
    card.note = textOf(c, con::REMARKS);
    return card;
}

storage::Error exportVCards(storage::DataFile& contacts, const storage::ViewSpec& viewSpec,
                            std::ostream& out, std::int64_t& written) {
    written = 0;
    storage::ViewSpec withRemarks = viewSpec;
    withRemarks.withMemos = true;
    storage::Error e = eachRecord(contacts, withRemarks, [&](const storage::Record& r) {
        out << writeVCard(contactCard(r));
        ++written;
    });
    if (e.ok() && !out) e = {storage::DriverError, "the export file could not be written"};
    return e;
}

}  // namespace vx::exchange
