#include "ini_manager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <unordered_map>

#include "platform/runtime/text.h"

namespace vx::app {

IniManager::IniManager(std::string fileName) : m_file(std::move(fileName)) {}

IniManager::Sector IniManager::split(const std::string& value) {
    // Part k is the text after the (k-1)-th comma up to the next comma or the end.
    Sector s;
    size_t at = 0;
    for (auto& part : s) {
        size_t comma = value.find(',', at);
        size_t end = comma == std::string::npos ? value.size() : comma;
        part = runtime::cutText(value.substr(at, end - at), 100);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return s;
}

std::string IniManager::join(const Sector& s) { return s[0] + "," + s[1] + "," + s[2]; }

namespace {

// The sector number in a key "Sectors_<n>" (any case), 0 for any other key.
std::int64_t sectorNumber(const std::string& key) {
    static const std::string prefix = "sectors_";
    if (key.size() <= prefix.size() ||
        runtime::lowerAscii(std::string_view(key).substr(0, prefix.size())) != prefix)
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
    std::unordered_map<std::int64_t, std::string> present;
    std::int64_t highest = 0;
    for (auto& [key, value] : m_file.entries(kSectorSection)) {
        const std::int64_t n = sectorNumber(key);
        if (n == 0 || n > count || n > kMaxSectors) continue;
        if (present.emplace(n, std::move(value)).second) highest = std::max(highest, n);
    }
    m_sectors.reserve(size_t(highest));
    for (std::int64_t i = 1; i <= highest; ++i) {
        auto it = present.find(i);
        m_sectors.push_back(split(it == present.end() ? std::string() : it->second));
    }
    return true;
}

bool IniManager::save() {
    // A file that could not be read is left as it is: writing what was held would
    // replace its sectors and every other section with an empty list.
    if (!m_loaded) return false;
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(m_sectors.size() + 1);
    values.emplace_back("Sectors", std::to_string(m_sectors.size()));
    for (size_t i = 0; i < m_sectors.size(); ++i)
        values.emplace_back("Sectors_" + std::to_string(i + 1), join(m_sectors[i]));
    // Written into the file as it is on disk now, so that what another station or the
    // Options dialog of another window wrote there since start-up is not put back; only
    // a file gone since start-up gets the whole copy held.
    runtime::IniFile onDisk(m_file.name());
    if (!onDisk.load()) return false;
    runtime::IniFile& target = onDisk.sections().empty() ? m_file : onDisk;
    target.setValues(kSectorSection, values);
    return target.save();
}

}  // namespace vx::app
