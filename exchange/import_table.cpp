#include "exchange/import_table.h"

#include <algorithm>

namespace vx::exchange {

CsvTable::CsvTable(const std::string& path, CsvFormat format) : m_path(path), m_format(format) {
    rewind();
}

bool CsvTable::rewind() {
    m_in.close();
    m_in.clear();
    m_in.open(m_path, std::ios::binary);
    m_header.clear();
    m_reader.reset();
    if (!m_in.is_open()) {
        m_openError = "The file " + m_path + " cannot be opened.";
        return false;
    }
    m_reader = std::make_unique<CsvReader>(m_in, m_format);
    CsvRow head;
    const CsvReader::Status s = m_reader->next(head);
    if (s == CsvReader::Status::Error) {
        m_openError = m_reader->error();
        m_openErrorLine = m_reader->errorLine();
        return false;
    }
    m_openError.reset();
    if (s == CsvReader::Status::Row) m_header = std::move(head.fields);
    return true;
}

ImportTable::Status CsvTable::next(CsvRow& row) {
    if (!m_reader || m_openError) return Status::Error;
    switch (m_reader->next(row)) {
        case CsvReader::Status::Row:
            return Status::Row;
        case CsvReader::Status::End:
            return Status::End;
        case CsvReader::Status::Error:
            break;
    }
    return Status::Error;
}

int CsvTable::errorLine() const {
    if (m_openError || !m_reader) return m_openErrorLine;
    return m_reader->errorLine();
}

const std::string& CsvTable::error() const {
    if (m_openError) return *m_openError;
    static const std::string none;
    return m_reader ? m_reader->error() : none;
}

const std::vector<std::string>& vCardColumns() {
    static const std::vector<std::string> columns = {
        "Name",      "Company", "Phone", "Phone 2", "Fax",     "Email", "Address",
        "Address 2", "City",    "State", "Zip",     "Country", "Note"};
    return columns;
}

std::vector<std::string> vCardRow(const VCard& card) {
    std::vector<const VCard::Phone*> phones;
    const VCard::Phone* fax = nullptr;
    for (const VCard::Phone& p : card.phones) {
        if (p.hasType("fax")) {
            if (!fax) fax = &p;
        } else {
            phones.push_back(&p);
        }
    }
    std::stable_partition(phones.begin(), phones.end(),
                          [](const VCard::Phone* p) { return p->hasType("work"); });
    const VCard::Address none;
    const VCard::Address& a = card.addresses.empty() ? none : card.addresses.front();
    return {card.displayName(),
            card.organization,
            phones.size() > 0 ? phones[0]->number : "",
            phones.size() > 1 ? phones[1]->number : "",
            fax ? fax->number : "",
            card.emails.empty() ? "" : card.emails.front(),
            a.street,
            a.extended,
            a.locality,
            a.region,
            a.postalCode,
            a.country,
            card.note};
}

VCardTable::VCardTable(VCardFile file) : m_file(std::move(file)) {
    if (m_file.error) m_error = *m_file.error;
}

VCardTable VCardTable::fromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        VCardFile f;
        f.error = "The file " + path + " cannot be opened.";
        return VCardTable(std::move(f));
    }
    return VCardTable(readVCards(in));
}

const std::vector<std::string>& VCardTable::header() const {
    static const std::vector<std::string> empty;
    return m_file.error ? empty : vCardColumns();
}

ImportTable::Status VCardTable::next(CsvRow& row) {
    if (m_file.error) return Status::Error;
    if (m_at >= m_file.cards.size()) return Status::End;
    const VCard& card = m_file.cards[m_at++];
    row.line = card.line;
    row.fields = vCardRow(card);
    return Status::Row;
}

}  // namespace vx::exchange
