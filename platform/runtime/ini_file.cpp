#include "ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <unordered_map>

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
    std::replace_if(
        t.begin(), t.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return trimBlanks(t);
}

}  // namespace

IniFile::IniFile(std::string name) : m_name(std::move(name)), m_newline(kDefaultNewline) {}

std::string IniFile::resolve(const std::string& name) {
    const QString n = toQ(name);
    if (QFileInfo(n).isAbsolute() || n.contains('/') || n.contains('\\')) return name;
    return fromQ(QDir::current().filePath(n));
}

bool IniFile::load() {
    m_sections.clear();
    m_error.clear();
    m_newline = kDefaultNewline;
    QFile file(toQ(resolve(m_name)));
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = fromQ(file.errorString());
        return false;
    }
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_error = fromQ(file.errorString());
        return false;
    }
    std::string content = all.toStdString();
    // Keep the file's own line ends when writing it back.
    const size_t firstNewline = content.find('\n');
    if (firstNewline != std::string::npos)
        m_newline = (firstNewline > 0 && content[firstNewline - 1] == '\r') ? "\r\n" : "\n";
    if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);  // UTF-8 byte-order mark

    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string::npos) end = content.size();
        std::string raw = content.substr(pos, end - pos);
        pos = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();

        const std::string t = trimBlanks(raw);
        if (!t.empty() && t.front() == '[' && t.back() == ']') {
            m_sections.push_back({trimBlanks(t.substr(1, t.size() - 2)), {}});
            continue;
        }
        if (m_sections.empty()) m_sections.push_back({});
        Line line;
        const size_t eq = t.find('=');
        if (t.empty() || t.front() == ';' || t.front() == '#' || eq == std::string::npos ||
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
    for (const Section& s : m_sections) {
        if (!s.name.empty() || &s != &m_sections.front()) out += "[" + s.name + "]" + m_newline;
        for (const Line& l : s.lines)
            out += (l.key.empty() ? l.raw : l.key + "=" + l.value) + m_newline;
    }
    return WholeFile::write(resolve(m_name), out, m_error);
}

IniFile::Section* IniFile::findSection(const std::string& name) {
    for (Section& s : m_sections)
        if (equalsIgnoringCase(s.name, name)) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const std::string& name) const {
    return const_cast<IniFile*>(this)->findSection(name);
}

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
    const std::string sectionName = oneLine(section);
    Section* s = findSection(sectionName);
    if (!s) {
        m_sections.push_back({sectionName, {}});
        s = &m_sections.back();
    }
    // The first line of each key, by its name folded to lower case (names match without
    // regard to ASCII case).
    std::unordered_map<std::string, size_t> lineOf;
    for (size_t i = 0; i < s->lines.size(); ++i)
        if (!s->lines[i].key.empty()) lineOf.emplace(lowerAscii(s->lines[i].key), i);
    std::vector<Line> added;
    std::unordered_map<std::string, size_t> addedOf;
    for (const auto& [key, value] : values) {
        const std::string keyName = oneLine(key), text = oneLine(value),
                          folded = lowerAscii(keyName);
        if (auto it = lineOf.find(folded); it != lineOf.end()) {
            s->lines[it->second].value = text;
        } else if (auto at = addedOf.find(folded); at != addedOf.end()) {
            added[at->second].value = text;
        } else {
            addedOf.emplace(folded, added.size());
            added.push_back(Line{keyName, text, {}});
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
    s->lines.erase(it);
    return true;
}

bool IniFile::removeSection(const std::string& section) {
    auto it = std::find_if(m_sections.begin(), m_sections.end(),
                           [&](const Section& s) { return equalsIgnoringCase(s.name, section); });
    if (it == m_sections.end()) return false;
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

std::vector<std::pair<std::string, std::string>> IniFile::entries(
    const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.empty()) out.emplace_back(l.key, l.value);
    return out;
}

}  // namespace vx::runtime
