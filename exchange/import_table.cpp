/*
 * Turns a CSV file or a vCard file into one shape: a header, then rows handed out singly by
 * next(). CsvTable reads as it goes; rewind() reopens the file and takes the first record as the
 * header or, without one, keeps it as the first row. VCardTable holds its cards in memory and
 * measures them once into a VCardLayout. vCardColumns() and vCardRow() must add their cells in the
 * same order under the same layout, or values land under the wrong heading. valueKind() judges a
 * value by its look, which tells CsvTable a data record from a header.
 */
#include "exchange/import_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "exchange/region_codes.h"
#include "platform/runtime/text.h"

namespace vx::exchange {

// The file is first read as if it had a header; one e-mail address, phone number or date in that
// record is enough to read it again as headerless. Zip, State and Name do not count: a heading
// such as "Last Name" looks like a name to valueKind(). A file that cannot be opened leaves
// m_header empty, so nothing is found and the error stands.
CsvTable::CsvTable(const std::string& path, CsvFormat format) : m_path(path), m_format(format) {
    rewind();
    const bool data = std::any_of(m_header.begin(), m_header.end(), [](const std::string& v) {
        const ValueKind k = valueKind(v);
        return k == ValueKind::Email || k == ValueKind::Phone || k == ValueKind::Date;
    });
    if (data) setHeaderless(true);
}

// Reading starts over, so rows that next() has already given come again. A failure to reopen shows
// in openError(), not here.
void CsvTable::setHeaderless(bool on) {
    m_headerless = on;
    rewind();
}

// True for an empty file too: it has no first record, so the header stays empty without an error.
// On false the header is empty and m_openError is set, which makes next() answer Error until a
// later call succeeds.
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
    // An earlier failure is forgotten only now that the first record has been read. A first row
    // not yet fetched goes too: after setHeaderless(false) it would otherwise come out as data
    // besides being the header.
    m_openError.reset();
    m_first.reset();
    if (s == CsvReader::Status::Row && m_headerless) {
        // One name for each field of the first record: three fields give "Column 1" to "Column 3".
        for (size_t c = 0; c < head.fields.size(); ++c)
            m_header.push_back("Column " + std::to_string(c + 1));
        m_first = std::move(head);
    } else if (s == CsvReader::Status::Row) {
        m_header = std::move(head.fields);
    }
    return true;
}

ImportTable::Status CsvTable::next(CsvRow& row) {
    if (!m_reader || m_openError) return Status::Error;
    // The record rewind() read ahead comes before anything more from the reader, and only once.
    if (m_first) {
        row = std::move(*m_first);
        m_first.reset();
        return Status::Row;
    }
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

// Errors have two sources: m_openError for opening and the first record, the reader for the rows
// after it. error() chooses the same way.
int CsvTable::errorLine() const {
    if (m_openError || !m_reader) return m_openErrorLine;
    return m_reader->errorLine();
}

const std::string& CsvTable::error() const {
    if (m_openError) return *m_openError;
    // Static, so that the reference returned stays valid after the call.
    static const std::string none;
    return m_reader ? m_reader->error() : none;
}

// The first test that fits decides, so their order is part of the rule: "12/31/1999" or a
// nine-digit zip would also pass as a phone number, and "New York" as a person's name.
ValueKind valueKind(std::string_view value) {
    const std::string_view v = runtime::blanksTrimmed(value);
    if (v.empty()) return ValueKind::Empty;
    auto only = [&](const char* allowed) {
        return std::all_of(v.begin(), v.end(), [&](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) || std::strchr(allowed, c);
        });
    };
    const size_t digits = size_t(std::count_if(
        v.begin(), v.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
    if (const size_t at = v.find('@'); at != std::string_view::npos && at > 0 &&
                                       v.find('.', at) != std::string_view::npos &&
                                       v.find(' ') == std::string_view::npos)
        return ValueKind::Email;
    // 12/31/1999, 31.12.99, 1999-12-31: three runs of digits.
    if (only("/.-") && digits >= 4 && digits <= 8 && v.find_first_of("/.-") != 0) {
        // With a slash or dot among them, two separators are enough, as in "31.12.99". With
        // hyphens alone the year must lead, as in "1999-12-31": ten characters, hyphens at 4 and
        // 7. "555-1234" has one separator and goes on to be a phone number.
        const size_t seps = size_t(std::count_if(
            v.begin(), v.end(), [](char c) { return c == '/' || c == '.' || c == '-'; }));
        if (seps == 2 && v.find_first_of("/.") != std::string_view::npos) return ValueKind::Date;
        if (seps == 2 && v.size() == 10 && v[4] == '-' && v[7] == '-') return ValueKind::Date;
    }
    // "12345" or "12345-6789"; the size is tested before v[5] is read.
    if ((digits == 5 && v.size() == 5) || (digits == 9 && v.size() == 10 && v[5] == '-'))
        return ValueKind::Zip;
    if (only(" ()+-./") && digits >= 7) return ValueKind::Phone;
    if (regionCode(v)) return ValueKind::State;
    // Two to four words of letters, each beginning in upper case: a person's name.
    size_t words = 0;
    // A word beginning with a lower-case letter, or a digit anywhere, rules a name out;
    // punctuation does not, so "Mary O'Neil" counts as two words. Several blanks in a row begin
    // only one word.
    bool name = true, start = true;
    for (const char c : v) {
        if (c == ' ') {
            start = true;
            continue;
        }
        if (start) {
            ++words;
            if (std::islower(static_cast<unsigned char>(c)) ||
                std::isdigit(static_cast<unsigned char>(c)))
                name = false;
            start = false;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            name = false;
        }
    }
    if (name && words >= 2 && words <= 4) return ValueKind::Name;
    return ValueKind::Other;
}

namespace {

// Pointers into the card's own phones: the card must outlive them, and its phones must not be
// changed meanwhile.
struct SortedPhones {
    std::vector<const VCard::Phone*> voice, faxes;
};

SortedPhones sortPhones(const VCard& card) {
    SortedPhones s;
    for (const VCard::Phone& p : card.phones) (p.hasType("fax") ? s.faxes : s.voice).push_back(&p);
    // Brings the first phone from `at` on that fits to place `at` and moves the ones it passes
    // back by one, so the others keep their order. Home, cell, work becomes work, home, cell by
    // the first call below and work, cell, home by the last.
    auto lead = [&](size_t at, auto fits) {
        const auto it = std::find_if(s.voice.begin() + std::ptrdiff_t(at), s.voice.end(), fits);
        if (it != s.voice.end()) std::rotate(s.voice.begin() + std::ptrdiff_t(at), it, it + 1);
    };
    auto mobile = [](const VCard::Phone* p) { return p->hasType("cell") || p->hasType("mobile"); };
    // The work phone first, else the first that is not a mobile; a mobile second.
    lead(0, [&](const VCard::Phone* p) { return p->hasType("work") && !mobile(p); });
    // A mobile still in front means that no work phone other than a mobile was found. A card with
    // mobiles alone keeps its order, and its first one goes to Phone.
    if (s.voice.empty() || mobile(s.voice.front())) lead(0, [&](auto* p) { return !mobile(p); });
    if (s.voice.size() > 1) lead(1, mobile);
    return s;
}

std::string withTypes(std::string text, const std::vector<std::string>& types) {
    // The four types named here are never shown: "555 0100" with home and voice gives "555 0100
    // (home)", with voice alone just the number.
    std::string shown;
    for (const std::string& t : types)
        if (t != "pref" && t != "voice" && t != "internet" && t != "x400")
            shown += (shown.empty() ? "" : ", ") + t;
    return shown.empty() ? text : text + " (" + shown + ")";
}

std::string phoneText(const VCard::Phone& p) {
    return withTypes(p.extension.empty() ? p.number : p.number + " ext. " + p.extension, p.types);
}

std::string addressText(const VCard::Address& a) {
    std::string text;
    // Region and zip each bring a blank in front, so without a city the line would begin with one:
    // " NY 10001" is trimmed to "NY 10001". With all three missing it is empty and is skipped
    // below.
    const std::string cityLine =
        runtime::trimBlanks(a.locality + (a.region.empty() ? "" : " " + a.region) +
                            (a.postalCode.empty() ? "" : " " + a.postalCode));
    for (const std::string* p : {&a.street, &a.extended, &cityLine, &a.country})
        if (!p->empty()) text += (text.empty() ? "" : ", ") + *p;
    for (char& c : text)
        if (c == '\n') c = ' ';
    return withTypes(text, a.types);
}

// The column heading of another property: the common ones in words, the rest as named.
std::string otherHeading(const std::string& name) {
    // Several properties may share a heading; vCardColumns() settles the clash. Names are compared
    // exactly, case included.
    static const std::pair<std::string_view, std::string_view> kHeadings[] = {
        {"NICKNAME", "Nickname"},
        {"CATEGORIES", "Categories"},
        {"ANNIVERSARY", "Anniversary"},
        {"X-ANNIVERSARY", "Anniversary"},
        {"X-EVOLUTION-ANNIVERSARY", "Anniversary"},
        {"X-MS-ANNIVERSARY", "Anniversary"},
        {"ROLE", "Role"},
        {"IMPP", "Instant messaging"},
        {"X-MS-IMADDRESS", "Instant messaging"},
        {"GENDER", "Gender"},
        {"LANG", "Language"},
        {"RELATED", "Related"},
        {"X-ABRELATEDNAMES", "Related"},
        {"X-SPOUSE", "Spouse"},
        {"X-EVOLUTION-SPOUSE", "Spouse"},
        {"X-ASSISTANT", "Assistant"},
        {"X-EVOLUTION-ASSISTANT", "Assistant"},
        {"X-MS-ASSISTANT", "Assistant"},
        {"X-MANAGER", "Manager"},
        {"X-EVOLUTION-MANAGER", "Manager"},
        {"X-MS-MANAGER", "Manager"},
    };
    for (const auto& [property, heading] : kHeadings)
        if (name == property) return std::string(heading);
    return name;
}

// Adds nothing when `to` is below `from`: two phones in the layout ask for 3 to 2 and get no
// further column.
void numbered(std::vector<std::string>& out, const std::string& name, size_t from, size_t to) {
    for (size_t i = from; i <= to; ++i) out.push_back(name + " " + std::to_string(i));
}

}  // namespace

// The counts start at the defaults and only grow, so they cover at least the fixed columns, and
// vCardColumns() can take one from `addresses` without going below zero. Faxes are split off
// first, so that they do not widen the phone columns.
VCardLayout VCardLayout::of(const std::vector<VCard>& cards) {
    VCardLayout l;
    for (const VCard& c : cards) {
        const SortedPhones s = sortPhones(c);
        l.phones = std::max(l.phones, s.voice.size());
        l.faxes = std::max(l.faxes, s.faxes.size());
        l.emails = std::max(l.emails, c.emails.size());
        l.addresses = std::max(l.addresses, c.addresses.size());
        l.urls = std::max(l.urls, c.urls.size());
        for (const auto& other : c.others)
            if (std::find(l.others.begin(), l.others.end(), other.first) == l.others.end())
                l.others.push_back(other.first);
    }
    return l;
}

std::vector<std::string> vCardColumns(const VCardLayout& layout) {
    std::vector<std::string> columns = {"Name",     "Company", "Phone",      "Ext",     "Phone 2",
                                        "Ext 2",    "Fax",     "Email",      "Address", "Address 2",
                                        "City",     "State",   "Zip",        "Country", "Note",
                                        "Birthday", "Title",   "Department", "Web page"};
    numbered(columns, "Phone", 3, layout.phones);
    numbered(columns, "Fax", 2, layout.faxes);
    numbered(columns, "Email", 2, layout.emails);
    if (layout.addresses > 1) columns.push_back("Other address");
    // The second address has a heading without a number, so the numbers run one behind: three
    // addresses give "Other address" and "Other address 2".
    numbered(columns, "Other address", 2, layout.addresses - 1);
    numbered(columns, "Web page", 2, layout.urls);
    for (const std::string& name : layout.others) {
        std::string heading = otherHeading(name);
        // Two properties of one meaning (X-SPOUSE, X-EVOLUTION-SPOUSE) keep their own names.
        if (std::find(columns.begin(), columns.end(), heading) != columns.end()) heading = name;
        columns.push_back(std::move(heading));
    }
    return columns;
}

// A missing value becomes an empty cell, so each row is as wide as the header built from the same
// layout. The layout must have counted this card: a phone beyond layout.phones gets no cell.
std::vector<std::string> vCardRow(const VCard& card, const VCardLayout& layout) {
    const SortedPhones s = sortPhones(card);
    std::vector<const VCard::Address*> addresses;
    for (const VCard::Address& a : card.addresses) addresses.push_back(&a);
    // Stable, so both groups keep the card's order: home, work, other becomes work, home, other.
    std::stable_partition(addresses.begin(), addresses.end(), [](const VCard::Address* a) {
        return std::find(a->types.begin(), a->types.end(), "work") != a->types.end();
    });
    const VCard::Address none;
    // For a card without addresses, `none` supplies the empty fields; it must live as long as `a`
    // is used.
    const VCard::Address& a = addresses.empty() ? none : *addresses.front();
    auto phone = [&](size_t i) { return i < s.voice.size() ? s.voice[i]->number : ""; };
    auto ext = [&](size_t i) { return i < s.voice.size() ? s.voice[i]->extension : ""; };
    auto at = [](const std::vector<std::string>& v, size_t i) {
        return i < v.size() ? v[i] : std::string();
    };
    std::vector<std::string> row = {card.displayName(),
                                    card.organization,
                                    phone(0),
                                    ext(0),
                                    phone(1),
                                    ext(1),
                                    s.faxes.empty() ? "" : s.faxes.front()->number,
                                    at(card.emails, 0),
                                    a.street,
                                    a.extended,
                                    a.locality,
                                    a.region,
                                    a.postalCode,
                                    a.country,
                                    card.note,
                                    card.birthday,
                                    card.title,
                                    card.department,
                                    at(card.urls, 0)};
    // Phones 0 and 1 have their extension in a cell of its own; from here on phoneText() puts
    // number, extension and types into one.
    for (size_t i = 2; i < layout.phones; ++i)
        row.push_back(i < s.voice.size() ? phoneText(*s.voice[i]) : "");
    for (size_t i = 1; i < layout.faxes; ++i)
        row.push_back(i < s.faxes.size() ? phoneText(*s.faxes[i]) : "");
    for (size_t i = 1; i < layout.emails; ++i) row.push_back(at(card.emails, i));
    for (size_t i = 1; i < layout.addresses; ++i)
        row.push_back(i < addresses.size() ? addressText(*addresses[i]) : "");
    for (size_t i = 1; i < layout.urls; ++i) row.push_back(at(card.urls, i));
    for (const std::string& name : layout.others) {
        std::string joined;  // a property written twice (two nicknames) in one column
        for (const auto& [other, text] : card.others)
            if (other == name) joined += (joined.empty() ? "" : ", ") + text;
        row.push_back(std::move(joined));
    }
    return row;
}

VCardTable::VCardTable(VCardFile file)
    : m_file(std::move(file)), m_layout(VCardLayout::of(m_file.cards)) {
    // The layout above is measured on m_file.cards, since `file` has been moved from; that needs
    // m_file to be declared before m_layout.
    if (m_file.error)
        m_error = *m_file.error;
    else
        m_header = vCardColumns(m_layout);
}

VCardTable VCardTable::fromFile(const std::string& path, const std::string& charset) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        // The failure travels in VCardFile::error, so callers meet it the same way as an error
        // found while reading.
        VCardFile f;
        f.error = "The file " + path + " cannot be opened.";
        return VCardTable(std::move(f));
    }
    return VCardTable(readVCards(in, charset));
}

const std::vector<std::string>& VCardTable::header() const { return m_header; }

ImportTable::Status VCardTable::next(CsvRow& row) {
    // Tested before the cards, so after an error not even cards already read are given out.
    if (m_file.error) return Status::Error;
    if (m_at >= m_file.cards.size()) return Status::End;
    const VCard& card = m_file.cards[m_at++];
    row.line = card.line;
    row.fields = vCardRow(card, m_layout);
    // A card's values are as its writer meant them, leading blanks too.
    row.quoted.assign(row.fields.size(), true);
    return Status::Row;
}

}  // namespace vx::exchange
