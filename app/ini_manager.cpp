#include "ini_manager.h"

#include <charconv>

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

void IniManager::load() {
    m_sectors.clear();
    m_file.load();
    const std::string countText = m_file.value(kSectorSection, "Sectors", "");
    int count = 0;
    std::from_chars(countText.data(), countText.data() + countText.size(), count);
    for (int i = 1; i <= count; ++i)
        m_sectors.push_back(
            split(m_file.value(kSectorSection, "Sectors_" + std::to_string(i), "")));
}

bool IniManager::save() {
    m_file.setValue(kSectorSection, "Sectors", std::to_string(m_sectors.size()));
    for (size_t i = 0; i < m_sectors.size(); ++i)
        m_file.setValue(kSectorSection, "Sectors_" + std::to_string(i + 1), join(m_sectors[i]));
    return m_file.save();
}

}  // namespace vx::app
