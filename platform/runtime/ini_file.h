#pragma once
// Private-profile INI files: "[Section]" headers and "Key=Value" lines, read into
// memory in file order, changed there and written back whole. Section and key names
// are matched without regard to ASCII case and keep the spelling they were first
// written with; values are the text after the first '=' with surrounding blanks
// removed. Comment lines (';' or '#'), blank lines and any other line are kept where
// they stand, so writing back changes only what was changed.
//
// A missing file reads as empty; it is created when saved. Saving goes through
// WholeFile, so a crash or a full disk leaves either the old file or the new one,
// never half of one, and a save that did not reach the disk answers false.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::runtime {

class IniFile {
public:
    // `name` is the file's name; a name without a directory is looked up in the
    // working directory (as it is when load() or save() runs).
    explicit IniFile(std::string name);

    // The path the file is read from and written to, for a name as given above.
    static std::string resolve(const std::string& name);
    const std::string& name() const { return m_name; }

    // Reads the file, replacing what is held. A missing file gives an empty file and
    // true; false (with errorText()) only when an existing file cannot be read.
    bool load();
    // Writes everything held, replacing the file atomically. False with errorText()
    // when the file cannot be written; the old file is then left as it was.
    bool save();
    const std::string& errorText() const { return m_error; }
    // Whether what is held is the file as it is on disk now: nothing changed here since
    // the last load() or save(), and the file holds the very bytes that one read or
    // wrote (read again and compared whole: another station may have written it, even
    // to the same size within the same second). A file missing then and now is in step.
    bool inStepWithDisk() const;

    // The value of key in section; empty when either is missing.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    // The value, or `fallback` when missing.
    std::string value(const std::string& section, const std::string& key,
                      const std::string& fallback) const;
    // Sets a key, adding the section (at the end of the file) and the key (after the
    // section's last line) when they are missing. Line breaks become blanks and the
    // value is trimmed, so it reads back as it is held.
    void setValue(const std::string& section, const std::string& key, const std::string& value);
    // Sets many keys of one section at once, as setValue() does each, in time linear in
    // the section's lines and the keys given (setValue() looks a key up line by line).
    void setValues(const std::string& section,
                   const std::vector<std::pair<std::string, std::string>>& values);
    // Removes one key; true when it was there.
    bool remove(const std::string& section, const std::string& key);
    // Removes a whole section with its keys and lines; true when it was there.
    bool removeSection(const std::string& section);

    // Section names and the keys of one section, in file order.
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(const std::string& section) const;
    // The keys of one section with their values, in file order (a repeated key keeps
    // every line; value() answers the first).
    std::vector<std::pair<std::string, std::string>> entries(const std::string& section) const;
    // The same handed to `visit` one by one, without copies.
    void forEachEntry(
        const std::string& section,
        const std::function<void(std::string_view key, std::string_view value)>& visit) const;

private:
    struct Line {
        std::string key;  // empty for a line that is not a key (comment, blank, other)
        std::string value;
        std::string raw;  // the line as read, for lines that are not keys
    };
    struct Section {
        std::string name;  // empty for lines before the first header
        std::vector<Line> lines;
    };

    Section* findSection(const std::string& name);
    const Section* findSection(const std::string& name) const;

    std::string m_name;
    std::vector<Section> m_sections;
    std::string m_error;
    std::string m_newline;
    // The file's bytes as the last load() read or save() wrote them, and whether it was
    // there; m_heldAsOnDisk until anything held is set or removed.
    std::string m_diskBytes;
    bool m_onDisk = false;
    bool m_heldAsOnDisk = false;
};

}  // namespace vx::runtime
