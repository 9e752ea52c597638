#include "ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "text.h"
#include "whole_file.h"

namespace vx::runtime {

namespace {

#ifdef _WIN32
const char* const kDefaultNewline = "\r\n";
#else
const char* const kDefaultNewline = "\n";
#endif

QString toQ(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string fromQ(const QString& s) { return s.toUtf8().toStdString(); }

// A line break inside a name or value would split it into lines of its own.
std::string oneLine(std::string t) {
    // Each break character becomes a blank of its own, so "a\r\nb" is stored with two blanks
    // between the letters.
    std::replace_if(
        t.begin(), t.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return trimBlanks(t);
}

// The same without a copy for a text that has no line break, as nearly every one is.
std::string_view oneLine(std::string_view t, std::string& buffer) {
    // A plain pass: find_first_of() would search the set once for every byte.
    if (std::none_of(t.begin(), t.end(), [](char c) { return c == '\r' || c == '\n'; }))
        return blanksTrimmed(t);
    buffer = oneLine(std::string(t));
    return buffer;
}

std::size_t foldedHash(std::string_view s) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a over the name folded to lower case
    for (char c : s) {
        h ^= std::uint8_t(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        h *= 1099511628211ull;
    }
    return std::size_t(h);
}

// Key names to the first position holding each, matched without regard to ASCII case:
// open addressing over a table at most half full, so that a section of 40,000 keys
// costs neither an allocation nor a scattered node per key. `nameOf` gives the name at
// a position.
template <class NameOf>
class KeyIndex {
public:
    KeyIndex(std::size_t most, NameOf nameOf) : m_nameOf(nameOf) {
        std::size_t size = 8;
        while (size < 2 * most) size *= 2;
        m_slots.assign(size, Slot{0, kEmpty});
    }
    static constexpr std::size_t npos = std::size_t(-1);

    std::size_t find(std::string_view name) const { return m_slots[slotOf(name)].at; }
    // Adds `at` for `name` unless the name is there already (the first one counts).
    void add(std::string_view name, std::size_t at) {
        Slot& slot = m_slots[slotOf(name)];
        if (slot.at == kEmpty) slot = Slot{foldedHash(name), at};
    }

private:
    static constexpr std::size_t kEmpty = npos;
    struct Slot {
        std::size_t hash, at;
    };
    // The slot holding `name`, or the empty one where it would go.
    std::size_t slotOf(std::string_view name) const {
        const std::size_t hash = foldedHash(name), mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.at == kEmpty ||
                (slot.hash == hash && equalsIgnoringCase(m_nameOf(slot.at), name)))
                return i;
        }
    }

    NameOf m_nameOf;
    std::vector<Slot> m_slots;
};

}  // namespace

IniFile::IniFile(std::string name) : m_name(std::move(name)), m_newline(kDefaultNewline) {}

// A bare name is placed in the current directory. This happens anew at each load and save, so
// changing the directory in between changes which file is meant.
std::string IniFile::resolve(const std::string& name) {
    const QString n = toQ(name);
    if (QFileInfo(n).isAbsolute() || n.contains('/') || n.contains('\\')) return name;
    return fromQ(QDir::current().filePath(n));
}

namespace {

// The whole file into `bytes`; `exists` false (and true returned) for a missing file,
// false with `error` when an existing one cannot be read.
bool readWhole(const std::string& path, bool& exists, std::string& bytes, std::string& error) {
    bytes.clear();
    QFile file(toQ(path));
    exists = file.exists();
    if (!exists) return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error = fromQ(file.errorString());
        return false;
    }
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = fromQ(file.errorString());
        return false;
    }
    bytes.assign(all.constData(), size_t(all.size()));
    return true;
}

}  // namespace

bool IniFile::load() {
    m_sections.clear();
    m_error.clear();
    m_newline = kDefaultNewline;
    m_heldAsOnDisk = false;
    if (!readWhole(resolve(m_name), m_onDisk, m_diskBytes, m_error)) return false;
    m_heldAsOnDisk = true;
    std::string_view content(m_diskBytes);
    // Keep the file's own line ends when writing it back.
    const size_t firstNewline = content.find('\n');
    if (firstNewline != std::string_view::npos)
        m_newline = (firstNewline > 0 && content[firstNewline - 1] == '\r') ? "\r\n" : "\n";
    if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);  // UTF-8 byte-order mark

    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string_view::npos) end = content.size();
        std::string_view raw = content.substr(pos, end - pos);
        pos = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        const std::string_view t = blanksTrimmed(raw);
        if (!t.empty() && t.front() == '[' && t.back() == ']') {
            m_sections.push_back({trimBlanks(t.substr(1, t.size() - 2)), {}});
            continue;
        }
        if (m_sections.empty()) m_sections.push_back({});
        Line line;
        const size_t eq = t.find('=');
        if (t.empty() || t.front() == ';' || t.front() == '#' || eq == std::string_view::npos ||
            eq == 0) {
            line.raw = raw;
        } else {
            line.key = trimBlanks(t.substr(0, eq));
            line.value = trimBlanks(t.substr(eq + 1));
        }
        m_sections.back().lines.push_back(std::move(line));
    }
    return true;
}

bool IniFile::save() {
    m_error.clear();
    std::string out;
    size_t size = 0;
    for (const Section& s : m_sections) {
        size += s.name.size() + 2 + m_newline.size();
        for (const Line& l : s.lines)
            size += l.key.size() + 1 + l.value.size() + l.raw.size() + m_newline.size();
    }
    out.reserve(size);
    for (const Section& s : m_sections) {
        if (!s.name.empty() || &s != &m_sections.front())
            out.append("[").append(s.name).append("]").append(m_newline);
        for (const Line& l : s.lines) {
            if (l.key.empty())
                out.append(l.raw);
            else
                out.append(l.key).append("=").append(l.value);
            out.append(m_newline);
        }
    }
    m_heldAsOnDisk = false;
    if (!WholeFile::write(resolve(m_name), out, m_error)) return false;
    m_diskBytes = std::move(out);
    m_onDisk = true;
    m_heldAsOnDisk = true;
    return true;
}

bool IniFile::inStepWithDisk() const {
    if (!m_heldAsOnDisk) return false;
    QFile file(toQ(resolve(m_name)));
    if (!file.exists()) return !m_onDisk;
    // A file of another size differs without reading it.
    if (!m_onDisk || file.size() != qint64(m_diskBytes.size()) || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray now = file.readAll();
    return file.error() == QFileDevice::NoError &&
           std::string_view(now.constData(), size_t(now.size())) == m_diskBytes;
}

// The pointer leads into m_sections and is no longer valid once a section is added or removed.
IniFile::Section* IniFile::findSection(const std::string& name) {
    for (Section& s : m_sections)
        if (equalsIgnoringCase(s.name, name)) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const std::string& name) const {
    return const_cast<IniFile*>(this)->findSection(name);
}

// An entry with nothing after the '=' gives an empty string; no value at all means that the
// section or key is absent.
std::optional<std::string> IniFile::value(const std::string& section,
                                          const std::string& key) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    for (const Line& l : s->lines)
        if (!l.key.empty() && equalsIgnoringCase(l.key, key)) return l.value;
    return std::nullopt;
}

std::string IniFile::value(const std::string& section, const std::string& key,
                           const std::string& fallback) const {
    return value(section, key).value_or(fallback);
}

void IniFile::setValue(const std::string& section, const std::string& key,
                       const std::string& value) {
    setValues(section, {{key, value}});
}

void IniFile::setValues(const std::string& section,
                        const std::vector<std::pair<std::string, std::string>>& values) {
    m_heldAsOnDisk = false;
    const std::string sectionName = oneLine(section);
    Section* s = findSection(sectionName);
    if (!s) {
        m_sections.push_back({sectionName, {}});
        s = &m_sections.back();
    }
    // The first line of each key (names match without regard to ASCII case); the views
    // are of names that stay where they are until the lines are inserted below.
    const auto lineName = [s](std::size_t i) -> std::string_view { return s->lines[i].key; };
    KeyIndex lineOf(s->lines.size(), lineName);
    for (size_t i = 0; i < s->lines.size(); ++i)
        if (!s->lines[i].key.empty()) lineOf.add(s->lines[i].key, i);
    std::vector<Line> added;
    added.reserve(values.size());
    const auto addedName = [&added](std::size_t i) -> std::string_view { return added[i].key; };
    KeyIndex addedOf(values.size(), addedName);
    std::string keyBuffer, textBuffer;
    for (const auto& [key, value] : values) {
        const std::string_view keyName = oneLine(key, keyBuffer), text = oneLine(value, textBuffer);
        if (const size_t at = lineOf.find(keyName); at != lineOf.npos) {
            std::string& held = s->lines[at].value;
            if (held != text) held.assign(text);
        } else if (const size_t at = addedOf.find(keyName); at != addedOf.npos) {
            added[at].value.assign(text);
        } else {
            added.push_back(Line{std::string(keyName), std::string(text), {}});
            addedOf.add(added.back().key, added.size() - 1);
        }
    }
    if (added.empty()) return;
    // After the section's last non-blank line, so a blank line that separates it from
    // the next section stays where it is.
    auto last = std::find_if(s->lines.rbegin(), s->lines.rend(), [](const Line& l) {
        return !l.key.empty() || !trimBlanks(l.raw).empty();
    });
    s->lines.insert(last.base(), std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
}

bool IniFile::remove(const std::string& section, const std::string& key) {
    Section* s = findSection(section);
    if (!s) return false;
    auto it = std::find_if(s->lines.begin(), s->lines.end(), [&](const Line& l) {
        return !l.key.empty() && equalsIgnoringCase(l.key, key);
    });
    if (it == s->lines.end()) return false;
    m_heldAsOnDisk = false;
    s->lines.erase(it);
    return true;
}

bool IniFile::removeSection(const std::string& section) {
    auto it = std::find_if(m_sections.begin(), m_sections.end(),
                           [&](const Section& s) { return equalsIgnoringCase(s.name, section); });
    if (it == m_sections.end()) return false;
    m_heldAsOnDisk = false;
    m_sections.erase(it);
    return true;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> names;
    for (const Section& s : m_sections)
        if (!s.name.empty()) names.push_back(s.name);
    return names;
}

std::vector<std::string> IniFile::keys(const std::string& section) const {
    std::vector<std::string> names;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.empty()) names.push_back(l.key);
    return names;
}

void IniFile::forEachEntry(
    const std::string& section,
    const std::function<void(std::string_view key, std::string_view value)>& visit) const {
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.empty()) visit(l.key, l.value);
}

// Lists repeated keys each time they occur, in file order, whereas value() gives only the first.
// An unknown section gives an empty list.
std::vector<std::pair<std::string, std::string>> IniFile::entries(
    const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.empty()) out.emplace_back(l.key, l.value);
    return out;
}

}  // namespace vx::runtime
