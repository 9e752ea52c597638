#pragma once
// ImportFile: the window of the CSV and vCard import (contact_import.h). The user
// chooses the file, the target, the delimiter (as detected), the date order, what
// becomes of a text too long, the match rule and what a matched row does; the mapping
// step shows each column of the file with its field (guessed from the header,
// changeable, a column no field is guessed for kept in Remarks) and the first rows as
// they would be stored, a refused row with its reason; a mapping can be saved and loaded. "Start"
// runs the import in timer-driven batches, one transaction each, so every window stays painted and
// "Cancel" is answered between two batches; the end shows the counts and, after a stop or a cancel,
// the line it stopped at ("Start" goes on from there). The report of refused and cut rows is saved
// as CSV.

#include "patterns/procedure_env.h"
#include "platform/ui/logical_thread.h"

namespace vx::exchange {

// The procedure "ImportFile", started on a logical thread of its own. `env` must
// outlive its window.
ui::Procedure importFile(patterns::ProcedureEnv& env);

// Rows the mapping step's preview shows.
inline constexpr int kPreviewRows = 10;

// The field chooser of the file's column `column` (from 1) is labelled "?FIELD:column".
// The drop lists' choices, in the order of the enums they choose:
inline constexpr const char* kTargetChoices[] = {"Contacts", "Leads"};
inline constexpr const char* kDelimiterChoices[] = {"Comma", "Semicolon", "Tab"};
inline constexpr const char* kDateOrderChoices[] = {"Month/Day/Year", "Day/Month/Year",
                                                    "Year/Month/Day"};
inline constexpr const char* kMatchChoices[] = {"By number", "By phone", "By email",
                                                "By company and name"};
inline constexpr const char* kOnMatchChoices[] = {"Skip", "Update"};
inline constexpr const char* kTooLongChoices[] = {"Keep it whole in Remarks", "Cut the text"};
// The field chooser's choices for a column left out and for one kept in Remarks.
inline constexpr const char* kLeftOut = "(left out)";
inline constexpr const char* kToRemarks = "(in Remarks)";
// The choices for the parts of the contact's name, joined into it.
inline constexpr const char* kFirstName = "(Contact: first name)";
inline constexpr const char* kMiddleName = "(Contact: middle name)";
inline constexpr const char* kLastName = "(Contact: last name)";

// Whether the file at `path` begins as a vCard file does (after blanks and a
// byte-order mark), rather than as CSV.
bool looksLikeVCard(const std::string& path);

}  // namespace vx::exchange
