/*
 * Turns the typed text into words and digits, asks the Contacts index for matching positions, then
 * reads each record again and works out which of its fields explains the hit and how good it is.
 * When asked, and while there is room, the Issue and Work indexes are searched as well and their
 * records led back to a contact by number. Both passes share one set of positions, so a contact is
 * listed once, and the list is sorted by tier at the end. The index decides what is found; the
 * matching here only describes it, so both must fold words alike.
 */
#include "data/contact_search.h"

#include <QString>
#include <algorithm>
#include <map>
#include <set>

#include "platform/runtime/text.h"
#include "platform/runtime/text_fold.h"

namespace vx::data {

namespace {

// The folding the index holds its words in, and the keys theirs.
QString foldQ(const QString& text) {
    return QString::fromStdString(runtime::foldCaseAndAccents(text.toStdString()));
}

// A combining mark counts as part of the word, so that an accent stored as a character of its own
// does not cut the word in two.
bool wordChar(QChar c) { return c.isLetterOrNumber() || c.isMark(); }

// The words of a text: where each starts and ends in it, and folded.
struct Word {
    // Positions in the text as it was before folding, because snippetOf() cuts from that text and
    // folding may change a word's length.
    qsizetype from, to;
    QString folded;
};
std::vector<Word> wordsOf(const QString& text) {
    std::vector<Word> out;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && !wordChar(text[i])) ++i;
        const qsizetype from = i;
        while (i < text.size() && wordChar(text[i])) ++i;
        // Punctuation at the end of the text leaves from == i. An empty word must not get in: as a
        // query word it would match the beginning of every other word.
        if (i > from) out.push_back({from, i, foldQ(text.mid(from, i - from))});
    }
    return out;
}

std::string digitsOf(std::string_view s) {
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// At least two digits, and besides them only the punctuation listed: "555-0100" and "55" pass, "5"
// and "555 x12" do not.
bool phoneLike(std::string_view s) {
    int digits = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (std::string_view(" ()-.+/").find(c) == std::string_view::npos)
            return false;
    }
    return digits >= 2;
}

// Counted in QChars; the ellipses snippetOf() adds come on top.
constexpr qsizetype kSnippetBefore = 24, kSnippetLength = 72;

// Field order of a hit's "what matched": the ones a user looks at first.
constexpr int kFieldOrder[] = {
    con::CONTACT,    con::COMPANY,     con::TP1,   con::TP2,  con::FAX,     con::EMAIL,
    con::WRKPH,      con::SPOUSEWRKPH, con::AD1,   con::AD2,  con::CITY,    con::STATE,
    con::ZIP,        con::TP1E,        con::TP2E,  con::FAXE, con::USER1,   con::USER2,
    con::LEADCAT,    con::STATUS,      con::SID,   con::EMP,  con::LASTREP, con::USER3,
    con::USER4,      con::USER5,       con::USER6, con::PID,  con::REMARKS, con::MEMO,
    con::STATUSMEMO,
};

struct Match {
    int found = 0;  // query words found in the text
    int whole = 0;  // of them as whole words
    bool exact = false;
    qsizetype at = -1;  // where the first one starts
};

// Each query word is looked for as the beginning of a word of the text, and the scan goes on after
// a mere beginning in case a whole word follows. For "john" in "Johnson, John" that gives found 1,
// whole 1 and at 0, the place of "Johnson". Both sides must already be folded.
Match matchText(const QString& text, const std::vector<QString>& words) {
    Match m;
    const auto tokens = wordsOf(text);
    for (const auto& w : words) {
        bool found = false, whole = false;
        for (const auto& t : tokens) {
            if (!t.folded.startsWith(w)) continue;
            if (!found && (m.at < 0 || t.from < m.at)) m.at = t.from;
            found = true;
            if (t.folded == w) {
                whole = true;
                break;
            }
        }
        m.found += found;
        m.whole += whole;
    }
    // Exact means the same words in the same order, whatever stands between them: "Smith, John" is
    // exact for "smith john" but not for "john smith".
    if (!tokens.empty() && tokens.size() == words.size()) {
        m.exact = true;
        for (size_t i = 0; i < words.size(); ++i) m.exact = m.exact && tokens[i].folded == words[i];
    }
    return m;
}

// Line ends are replaced one for one, so that `at` still points to the match. In a text of 200
// with the match at 100, the cut runs from 76 to 148 with an ellipsis at both ends; with the match
// at 10 it starts at 0 and has one at the end only.
QString snippetOf(const QString& text, qsizetype at) {
    QString flat = text;
    flat.replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' '));
    if (flat.size() <= kSnippetLength) return flat;
    const qsizetype from = std::max<qsizetype>(0, at - kSnippetBefore);
    QString out = flat.mid(from, kSnippetLength);
    if (from > 0) out.prepend(QStringLiteral("\u2026"));
    if (from + kSnippetLength < flat.size()) out += QStringLiteral("\u2026");
    return out;
}

// Zero stands for a blank number and gives an empty text, which describe() skips. A value that is
// not an integer must hold a string, or std::get throws.
std::string textOf(const storage::Record& r, int column) {
    const auto& v = r.values[size_t(column)];
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n ? std::to_string(*n) : "";
    return std::get<std::string>(v);
}

// The field of `r` that best shows why it was found, and its tier.
void describe(const storage::Record& r, const storage::TableDef& def, const SearchTerms& terms,
              const std::vector<QString>& words, ContactHit& hit) {
    int best = -1, bestScore = -1;
    Match bestMatch;
    hit.tier = 2;
    for (int column : kFieldOrder) {
        const std::string text = textOf(r, column);
        if (text.empty()) continue;
        const auto search = def.columns[size_t(column)].search;
        int score = 0;
        Match m;
        if (!terms.digits.empty() && search == storage::Search::Phone) {
            const std::string d = digitsOf(text);
            const auto at = d.find(terms.digits);
            if (at != std::string::npos) {
                // With "0100" typed and "555-0100" in the field, d is "5550100" and the digits
                // start at 3; 3 + 4 is the full length of 7, so the tier is 1 and the score 999.
                const int tier = d == terms.digits                      ? 0
                                 : at + terms.digits.size() == d.size() ? 1
                                                                        : 2;
                hit.tier = std::min(hit.tier, tier);
                score = 1000 - tier;
            }
        }
        if (!words.empty()) {
            m = matchText(QString::fromStdString(text), words);
            if (m.exact) hit.tier = 0;
            // Words score at most 88 (eight found, all whole), so a field matched by its digits,
            // at 998 or more, wins over any matched by words.
            score = std::max(score, m.found * 10 + m.whole);
        }
        // On equal scores the earlier field of kFieldOrder stays, since only a higher score
        // replaces it.
        if (score > bestScore && score > 0) {
            best = column;
            bestScore = score;
            bestMatch = m;
        }
    }
    if (!words.empty() && hit.tier > 0) {
        // Whole words when every word typed is a whole word of some field.
        size_t whole = 0;
        // The words may be spread over several fields: "john acme" reaches tier 1 when the contact
        // holds "John" and the company "Acme", though neither field has both.
        for (const auto& w : words) {
            bool found = false;
            for (int column : kFieldOrder) {
                for (const auto& t : wordsOf(QString::fromStdString(textOf(r, column))))
                    if (t.folded == w) {
                        found = true;
                        break;
                    }
                if (found) break;
            }
            whole += found;
        }
        if (whole == words.size()) hit.tier = std::min(hit.tier, 1);
    }
    // No field scored: the hit keeps its tier but has neither field nor snippet, and find() lists
    // it all the same.
    if (best < 0) return;
    hit.field = searchFieldLabel(best);
    const QString text = QString::fromStdString(textOf(r, best));
    hit.snippet = snippetOf(text, std::max<qsizetype>(0, bestMatch.at)).toStdString();
}

// Only marks the hit; find() still returns hidden contacts and leaves it to the caller what to do
// with them.
bool isHidden(const storage::Record& r) {
    return runtime::equalsIgnoringCase(runtime::trimBlanks(textOf(r, con::LEADCAT)), "Hide");
}

}  // namespace

std::string searchFold(std::string_view text) {
    return foldQ(QString::fromUtf8(text.data(), qsizetype(text.size()))).toStdString();
}

// Words are kept as typed, not folded; find() folds its own copy for matching. A phone number
// gives both kinds of term: "(555) 0100" becomes the words "555" and "0100" and the digits
// "5550100". Words past the eighth are dropped.
SearchTerms searchTerms(std::string_view typed) {
    SearchTerms t;
    const QString text = QString::fromUtf8(typed.data(), qsizetype(typed.size()));
    for (const auto& w : wordsOf(text)) {
        if (t.words.size() == kMaxSearchWords) break;
        t.words.push_back(text.mid(w.from, w.to - w.from).toStdString());
    }
    if (phoneLike(typed)) t.digits = digitsOf(typed);
    return t;
}

std::string searchFieldLabel(int column) {
    static const std::map<int, std::string> labels = {
        {con::PID, "PID"},          {con::CONTACT, "Contact"},  {con::COMPANY, "Company"},
        {con::AD1, "Address"},      {con::AD2, "Address"},      {con::CITY, "City"},
        {con::STATE, "State"},      {con::ZIP, "Zip"},          {con::TP1, "Phone 1"},
        {con::TP1E, "Ext 1"},       {con::TP2, "Phone 2"},      {con::TP2E, "Ext 2"},
        {con::FAX, "Fax"},          {con::FAXE, "Fax Ext"},     {con::EMAIL, "E-mail"},
        {con::USER1, "Salesman"},   {con::USER2, "Lead"},       {con::USER3, "User 3"},
        {con::USER4, "User 4"},     {con::USER5, "User 5"},     {con::USER6, "User 6"},
        {con::LEADCAT, "Category"}, {con::STATUS, "Status"},    {con::SID, "SID"},
        {con::EMP, "Employer"},     {con::WRKPH, "Work Phone"}, {con::SPOUSEWRKPH, "Spouse Phone"},
        {con::LASTREP, "Last Rep"}, {con::MEMO, "Memo"},        {con::STATUSMEMO, "Status Memo"},
        {con::REMARKS, "Remarks"},
    };
    // An unknown column gives an empty label.
    auto it = labels.find(column);
    return it == labels.end() ? std::string() : it->second;
}

storage::Error ContactSearch::find(std::string_view typed, bool issuesAndWork, int limit,
                                   std::vector<ContactHit>& out) {
    out.clear();
    const SearchTerms terms = searchTerms(typed);
    // Nothing to look for is a success with an empty list, not an error.
    if (terms.empty() || limit <= 0) return {};
    std::vector<QString> words;
    for (const auto& w : terms.words) words.push_back(foldQ(QString::fromStdString(w)));

    storage::DataFile* contacts = m_files.contacts().fm.file();
    if (!contacts) return m_files.contacts().fm.lastError();
    storage::SearchQuery q;
    q.words = terms.words;
    q.digits = terms.digits;
    q.limit = limit;
    std::vector<storage::Position> found;
    if (storage::Error e = contacts->search(q, found); !e.ok()) return e;

    std::set<storage::Position> seen;
    for (storage::Position p : found) {
        ContactHit hit;
        storage::Error e = contacts->reget(p, hit.contact);
        if (e.code == storage::RecordNotAvailable) continue;  // deleted meanwhile
        // Hits gathered so far are dropped, so that a failure never leaves a partial list.
        if (!e.ok()) return out.clear(), e;
        seen.insert(p);
        describe(hit.contact, contacts->def(), terms, words, hit);
        hit.hidden = isHidden(hit.contact);
        out.push_back(std::move(hit));
    }

    // The direct hits have used part of the limit already; the issues and work records only fill
    // what is left.
    if (issuesAndWork && static_cast<int>(out.size()) < limit && !terms.words.empty()) {
        // An issue or work record names its contact by number; its text is the match.
        struct Child {
            FileId file;
            int link, text;
            const char* label;
        };
        const Child children[] = {{FileId::Issue, iss::CONPID, iss::DESC, "Issue"},
                                  {FileId::Work, wrk::PID, wrk::MEMO, "Work"}};
        storage::SearchQuery cq;
        cq.words = terms.words;
        cq.limit = limit;
        for (const auto& c : children) {
            storage::DataFile* f = m_files.fm(c.file).file();
            if (!f) return out.clear(), m_files.fm(c.file).lastError();
            std::vector<storage::Position> childHits;
            if (storage::Error e = f->search(cq, childHits); !e.ok()) return out.clear(), e;
            for (storage::Position p : childHits) {
                if (int(out.size()) >= limit) break;
                storage::Record child;
                if (f->reget(p, child).code == storage::RecordNotAvailable) continue;
                // The link is a text in Issue and a number in Work; textOf() brings both to text,
                // so that one check serves them. Blank, zero, negative or partly numeric links
                // such as "12a" name no contact and are skipped.
                const std::string link = runtime::trimBlanks(textOf(child, c.link));
                char* end = nullptr;
                const long long pid = std::strtoll(link.c_str(), &end, 10);
                if (link.empty() || *end != '\0' || pid <= 0) continue;
                storage::Record at;
                // The key is looked up from a record, so each column first gets an empty value of
                // its own type, and then PID the number wanted.
                at.values.resize(contacts->def().columns.size(), std::string());
                for (size_t i = 0; i < at.values.size(); ++i)
                    if (contacts->def().columns[i].type == storage::ColumnType::Integer)
                        at.values[i] = std::int64_t(0);
                at.values[con::PID] = std::int64_t(pid);
                ContactHit hit;
                storage::Error e = contacts->get(con::KeyPID, at, hit.contact);
                if (e.code == storage::RecordNotAvailable) continue;
                if (!e.ok()) return out.clear(), e;
                // Already listed, directly or through another issue or work record: the earlier
                // hit stays.
                if (!seen.insert(hit.contact.position).second) continue;
                hit.field = c.label;
                const QString text = QString::fromStdString(textOf(child, c.text));
                // An issue can be found by its TYPE while DESC is what is shown; then nothing
                // matches here, at is -1 and the snippet starts at the beginning.
                hit.snippet = snippetOf(text, std::max<qsizetype>(0, matchText(text, words).at))
                                  .toStdString();
                // The lowest tier, and added last: after the stable sort these stand behind the
                // direct hits, those of tier 2 included.
                hit.tier = 2;
                hit.hidden = isHidden(hit.contact);
                out.push_back(std::move(hit));
            }
        }
    }
    // The index's ranking within each tier.
    std::stable_sort(out.begin(), out.end(),
                     [](const ContactHit& a, const ContactHit& b) { return a.tier < b.tier; });
    return {};
}

}  // namespace vx::data
