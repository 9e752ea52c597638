/*
 * Lookups by name over a table's columns and keys, and the list of upgrade steps between two
 * layout versions.
 */
#include "table_def.h"

#include <algorithm>
#include <cctype>

namespace vx::storage {

namespace {
// Sizes are compared first, so std::equal cannot run past the end of b; unsigned char keeps
// tolower's argument in its valid range.
bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}
}  // namespace

// From 0 to 3 gives {1, AddedColumns}, {2, FoldedKeys}, {2, AddedColumns}, {3, AddedColumns}; a
// from at or above to gives no steps.
std::vector<LayoutStepTo> layoutSteps(int from, int to) {
    std::vector<LayoutStepTo> steps;
    for (int v = std::max(from, 0); v < to; ++v) {
        if (v == 1) steps.push_back({v + 1, LayoutStep::FoldedKeys});
        steps.push_back({v + 1, LayoutStep::AddedColumns});
    }
    return steps;
}

std::string KeyDef::indexName() const {
    auto colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

int TableDef::columnIndex(std::string_view n) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (equalNoCase(columns[i].name, n)) return int(i);
    return -1;
}

int TableDef::keyIndex(std::string_view registeredName) const {
    for (size_t i = 0; i < keys.size(); ++i)
        if (equalNoCase(keys[i].name, registeredName)) return int(i);
    return -1;
}

bool TableDef::searched() const {
    for (const auto& c : columns)
        if (c.search != Search::None) return true;
    return false;
}

}  // namespace vx::storage
