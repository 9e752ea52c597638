#pragma once
// What the single-contact and HOT list reports share: THEDATE as their one variable,
// and text boxes fitted to the fonts the system really prints with. A box cuts its text
// at its edges, so a box from the layout table that is not a whole number of lines of
// the substituted font would show the top of a line that does not fit.

#include <functional>
#include <optional>
#include <string>

#include "platform/print/report_layout.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/day_number.h"
#include "platform/runtime/picture.h"

namespace vx::reports {

// THEDATE as the frame recorded it when it opened.
using ReportDate = std::function<runtime::DayNumber()>;

// The variables of the contact reports: "THEDATE" from `theDate` when set, else today's
// date by `clock` (which must outlive the report); any other name is none.
std::function<std::optional<runtime::Value>(const std::string&)> theDateVariable(
    ReportDate theDate, const runtime::Clock& clock);

// The height of one line of `font` and the distance between the tops of two lines,
// in thousandths of an inch, as the print engine lays them out. Needs a running
// QGuiApplication.
int fontLineHeight(const print::ReportFont& font);
int fontLineSpacing(const print::ReportFont& font);

// A wrapped text box cut to the whole lines of its font that fit its height, so that
// no part of a further line prints; a box too low for one line keeps its height.
print::ReportItem wholeLines(print::ReportItem box);

// A one-line box made at least as tall as a line of its font, so that the font that
// replaces a missing one is not cut at the bottom.
print::ReportItem lineHighAtLeast(print::ReportItem box);

}  // namespace vx::reports
