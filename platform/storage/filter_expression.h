#pragma once
// Filter expressions as the windows and reports write them ("(Con:LeadCat<>'Hide')",
// "((con:rcdate>0)and(Con:LeadCat<>'Hide'))") compiled to an SQL condition with bound
// values. Field names come from the table's dictionary (prefix ignored, case ignored);
// literals are always bound, never pasted into the SQL text. Texts compare exactly, with
// case, trailing blanks ignored (stored texts carry none, so literals are trimmed too).

#include <string>
#include <string_view>
#include <vector>

#include "record.h"
#include "table_def.h"

namespace vx::storage {

struct CompiledFilter {
    std::string sql;           // empty when the expression was empty
    std::vector<Value> binds;  // in the order of the '?' in sql
    std::string error;         // set when the text could not be compiled
    bool ok() const { return error.empty(); }
};

// Grammar: or-expressions of and-expressions of [not] comparisons; a comparison is
// operand [op operand], op one of = <> > < >= <=; an operand is a field name, a quoted
// text ('..' with '' for a quote), a whole number, or a parenthesised expression.
// `folded`: the text columns the file's keys hold folded (sqlite::TableSql::folded); an
// equality with a text on one of them also names the fold, so that SQLite seeks the key.
CompiledFilter compileFilter(std::string_view text, const TableDef& table,
                             const std::vector<int>& folded = {});

}  // namespace vx::storage
