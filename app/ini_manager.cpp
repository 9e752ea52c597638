#include "ini_manager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/runtime/text.h"

namespace vx::app {

IniManager::IniManager(std::string fileName) : m_file(std::move(fileName)) {}

IniManager::Sector IniManager::split(std::string_view text) {
    // Part k is the text after the (k-1)-th comma up to the next comma or the end.
    Sector s;
    size_t at = 0;
    for (auto& part : s) {
        size_t comma = text.find(',', at);
        size_t end = comma == std::string_view::npos ? text.size() : comma;
        part = runtime::cutText(text.substr(at, end - at), 100);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return s;
}

std::string IniManager::join(const Sector& s) {
    std::string out;
    out.reserve(s[0].size() + s[1].size() + s[2].size() + 2);
    return out.append(s[0]).append(",").append(s[1]).append(",").append(s[2]);
}

namespace {

// The sector number in a key "Sectors_<n>" (any case), 0 for any other key.
std::int64_t sectorNumber(std::string_view key) {
    constexpr std::string_view prefix = "sectors_";
    if (key.size() <= prefix.size() ||
        !runtime::equalsIgnoringCase(key.substr(0, prefix.size()), prefix))
        return 0;
    std::int64_t n = 0;
    const char* end = key.data() + key.size();
    auto [at, ec] = std::from_chars(key.data() + prefix.size(), end, n);
    return ec == std::errc() && at == end && n > 0 ? n : 0;
}

// The key of each switch in the options section, in OfficeSwitch order.
constexpr std::array<const char*, patterns::kOfficeSwitchCount> kSwitchKeys = {
    "Billing", "Transfer", "ImportLeads", "ContactReports", "Envelope", "Reminder",
};

bool switchedOn(const std::string& value) {
    const std::string v = runtime::lowerAscii(runtime::trimBlanks(value));
    return v == "1" || v == "on" || v == "yes" || v == "true";
}

patterns::OfficeOptions readOptions(const runtime::IniFile& file) {
    patterns::OfficeOptions o;
    for (std::size_t i = 0; i < kSwitchKeys.size(); ++i)
        o.switches[i] = switchedOn(file.value(kOptionsSection, kSwitchKeys[i], ""));
    return o;
}

// The keys of `wanted` the file does not already say, with their new values.
std::vector<std::pair<std::string, std::string>> changedOptions(
    const runtime::IniFile& file, const patterns::OfficeOptions& wanted) {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i < kSwitchKeys.size(); ++i) {
        const auto stored = file.value(kOptionsSection, kSwitchKeys[i]);
        if (!stored || switchedOn(*stored) != wanted.switches[i])
            out.emplace_back(kSwitchKeys[i], wanted.switches[i] ? "1" : "0");
    }
    return out;
}

}  // namespace

bool IniManager::saveOptions(const patterns::OfficeOptions& options) {
    runtime::IniFile onDisk(m_file.name());
    m_error.clear();
    if (!onDisk.load()) {
        m_error = onDisk.errorText();
        return false;
    }
    const auto values = changedOptions(onDisk, options);
    if (!values.empty()) {
        onDisk.setValues(kOptionsSection, values);
        if (!onDisk.save()) {
            m_error = onDisk.errorText();
            return false;
        }
    }
    // The write at exit carries them too (it writes what it holds).
    if (const auto held = changedOptions(m_file, options); !held.empty())
        m_file.setValues(kOptionsSection, held);
    m_options = readOptions(onDisk);
    return true;
}

bool IniManager::load() {
    m_sectors.clear();
    m_sectorsAsStored = false;
    m_options = {};
    m_sharedReminderCommand.reset();
    m_loaded = m_file.load();
    if (!m_loaded) return false;
    m_options = readOptions(m_file);
    // Read only to be told about: a program named in the shared folder is never run.
    const std::string command =
        runtime::trimBlanks(m_file.value(kOptionsSection, kSharedReminderCommandKey, ""));
    if (!command.empty() && command != runtime::trimBlanks(kDefaultReminderCommand))
        m_sharedReminderCommand = command;
    const std::string countText = m_file.value(kSectorSection, "Sectors", "");
    std::int64_t count = 0;
    if (std::from_chars(countText.data(), countText.data() + countText.size(), count).ec ==
        std::errc::result_out_of_range)
        count = kMaxSectors;

    // The count is only what the file says: read the sectors that are there, each key
    // looked up once, so that neither a huge count nor a long list costs more than the
    // file's own size.
    // The sectors found with their numbers, in file order; the first key of a number
    // counts. A list written by this program comes in order and needs no sorting.
    std::vector<std::pair<std::int64_t, std::string_view>> present;
    bool inOrder = true;
    m_file.forEachEntry(kSectorSection, [&](std::string_view key, std::string_view value) {
        const std::int64_t n = sectorNumber(key);
        if (n == 0 || n > count || n > kMaxSectors) return;
        if (!present.empty() && n <= present.back().first) inOrder = false;
        present.emplace_back(n, value);
    });
    if (!inOrder) {
        std::stable_sort(present.begin(), present.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        present.erase(std::unique(present.begin(), present.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      present.end());
    }
    const std::int64_t highest = present.empty() ? 0 : present.back().first;
    m_sectors.reserve(size_t(highest));
    // Whether the file already says what save() would write: the count, and every sector
    // under its own key (so spelled, in order, none missing) as split() and join() give
    // it back; nothing need then be set before the write at exit.
    m_sectorsAsStored = inOrder && countText == std::to_string(present.size());
    for (const auto& [n, value] : present) {
        m_sectors.resize(size_t(n - 1));  // a number missing between reads as an empty sector
        m_sectors.push_back(split(value));
        const Sector& s = m_sectors.back();
        m_sectorsAsStored = m_sectorsAsStored && n == std::int64_t(m_sectors.size()) &&
                            s[0].size() + s[1].size() + s[2].size() + 2 == value.size();
    }
    if (m_sectorsAsStored) {
        // Each key's number as save() spells it ("Sectors_01" would be another key).
        m_file.forEachEntry(kSectorSection, [&](std::string_view key, std::string_view) {
            const std::int64_t n = sectorNumber(key);
            if (n > 0 && n <= highest && key.size() != 8 + std::to_string(n).size())
                m_sectorsAsStored = false;
        });
    }
    return true;
}

bool IniManager::save() {
    // A file that could not be read is left as it is: writing what was held would
    // replace its sectors and every other section with an empty list.
    if (!m_loaded) return false;
    if (m_sectorsAsStored && m_file.inStepWithDisk()) return m_file.save();
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(m_sectors.size() + 1);
    values.emplace_back("Sectors", std::to_string(m_sectors.size()));
    for (size_t i = 0; i < m_sectors.size(); ++i)
        values.emplace_back("Sectors_" + std::to_string(i + 1), join(m_sectors[i]));
    // Written into the file as it is on disk now, so that what another station or the
    // Options dialog of another window wrote there since start-up is not put back; only
    // a file gone since start-up gets the whole copy held. The file as read at start is
    // that file while its bytes are still the same: it is then not parsed again.
    if (m_file.inStepWithDisk()) {
        m_file.setValues(kSectorSection, values);
        return m_file.save();
    }
    runtime::IniFile onDisk(m_file.name());
    if (!onDisk.load()) return false;
    runtime::IniFile& target = onDisk.sections().empty() ? m_file : onDisk;
    target.setValues(kSectorSection, values);
    return target.save();
}

}  // namespace vx::app
