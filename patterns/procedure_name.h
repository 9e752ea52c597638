#pragma once
// The names procedures call each other by ("BrwIssue", "Printcon:KeyPID"). A name is
// written as a literal where it is used, and only a name in kProcedureNames compiles:
// a misspelt name is a build error instead of a button that silently does nothing. A
// test checks that the application registers every name listed here.

#include <array>
#include <string>
#include <string_view>

namespace vx::patterns {

inline constexpr std::array<std::string_view, 24> kProcedureNames = {
    "Zelk",
    "BrwCat",
    "BrwCust",
    "UpdCustomer",
    "SelectContacts",
    "BrwIssue",
    "BrwWrk",
    "BrwTLCust",
    "ImportLeads",
    "ImportFile",
    "ExportFile",
    "Printcon:KeyPID",
    "Printcon:KeyCONTACT",
    "Printcon:KeyCOMPANY",
    "PrintRecord",
    "PrintHOTList",
    "PrintEnvelope",
    "PrnCust",
    "CallList",
    "CallListHot",
    "AtAGlance",
    "FindContact",
    "FindDuplicates",
    "UndoMerge",
};

class ProcedureName {
public:
    // From a literal; anything not in kProcedureNames fails to compile.
    consteval ProcedureName(const char* name) : m_name(name) {
        bool known = false;
        for (std::string_view n : kProcedureNames) known = known || n == m_name;
        if (!known) throw "not a procedure name: add it to kProcedureNames";
    }
    // The name at `index` of kProcedureNames.
    static constexpr ProcedureName at(std::size_t index) {
        return ProcedureName(kProcedureNames[index], 0);
    }

    constexpr std::string_view view() const { return m_name; }
    std::string str() const { return std::string(m_name); }
    operator std::string() const { return str(); }
    constexpr bool operator==(const ProcedureName&) const = default;

private:
    constexpr ProcedureName(std::string_view name, int) : m_name(name) {}
    std::string_view m_name;
};

}  // namespace vx::patterns
