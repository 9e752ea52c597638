#pragma once
// `AtAGlance`: the office's week in charts (recalls due, last calls, lead categories,
// salesmen, open issues, hours billed), counted by GlanceCounts in timed slices so that
// the window paints while a large file is counted. Each chart has its figures as a
// table beside it ("Show figures"), which the keyboard reaches and which opens the same
// list a click on a bar or slice opens: the records that bar counted. "Print" and
// "Save as PNG/PDF ..." print the whole window as one page through the report preview.
// "Refresh" counts again; so does another station's write to the files counted, as the
// lists follow them (the files' watches), at most once a second.

#include <QColor>
#include <QImage>
#include <array>

#include "glance/glance_counts.h"
#include "patterns/procedure_env.h"
#include "platform/print/report_document.h"
#include "platform/print/report_preview.h"

namespace vx::glance {

// Colours told apart with any of the common colour-vision deficiencies (the
// eight-colour set of Okabe and Ito), in the order the charts take them.
inline constexpr std::array<QRgb, 8> kPalette = {0xFF0072B2, 0xFFE69F00, 0xFF009E73, 0xFFCC79A7,
                                                 0xFF56B4E9, 0xFFD55E00, 0xFFF0E442, 0xFF000000};

ui::Procedure atAGlance(patterns::ProcedureEnv& env, print::PrinterSource printer);

// Counts the open glance `window` again, as its Refresh button does. False for another
// window.
bool refreshGlance(QWidget* window);

// The list a bar opens: the bar's records in its view's order, on the caller's thread.
ui::Procedure glanceList(patterns::ProcedureEnv& env, Bar bar);

// The one page printed for the window: its title, today's date and the pictures of the
// charts, two across, on Letter landscape.
std::shared_ptr<print::ReportDocument> glanceDocument(const QString& title,
                                                      runtime::DayNumber today,
                                                      const std::vector<QImage>& charts);

}  // namespace vx::glance
