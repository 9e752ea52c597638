/*
 * Describes the address block report as data and hands it to the shared report procedure. The
 * tables at the top hold the sender's lines and the place of each field; addressBlockLayout turns
 * them into one detail band, with no header or footer. addressBlockSpec adds the file, key,
 * progress and preview settings, and prnCust joins that to the printer.
 */
#include "reports/address_block_report.h"

#include "data/field_ids.h"

namespace vx::reports {

namespace {

// The sender printed on every block. An office changes its return address here.
constexpr const char* kReturnAddress[3] = {
    "Vendrix Sales Office",
    "100 Main Street",
    "Springfield, IL 62701",
};
// Runs parallel to kReturnAddress, line i at height i, 208 apart. The layout loop counts to 3, so
// a fourth line needs both tables and the loop changed.
constexpr int kReturnAddressY[3] = {73, 271, 479};
constexpr int kReturnAddressX = 63;

// Two bands take 2 x 5469 = 10938 of the 11010 across and 2 x 4240 = 8480 of the 8521 down. A band
// more than 36 wider or 20 taller would no longer fit twice.
constexpr int kBodyX = 10, kBodyY = 10, kBodyW = 11010, kBodyH = 8521;
constexpr int kBandW = 5469, kBandH = 4240;

// Positions are given within the detail band. City, state and ZIP share y 2958 and so form one
// printed line.
struct BlockField {
    const char* field;
    const char* picture;
    int x, y;
};
// Every line keeps its place: an empty second address line leaves a blank line.
constexpr BlockField kFields[] = {
    {"CON:CONTACT", "@S30", 1969, 1896}, {"CON:COMPANY", "@S30", 1969, 2156},
    {"CON:AD1", "@S30", 1969, 2417},     {"CON:AD2", "@S30", 1969, 2677},
    {"CON:CITY", "@S20", 1969, 2958},    {"CON:STATE", "@S2", 3469, 2958},
    {"CON:ZIP", "@S15", 3688, 2958},
};

}  // namespace

QStringList returnAddressLines() {
    QStringList lines;
    for (const char* line : kReturnAddress) lines << QString::fromUtf8(line);
    return lines;
}

print::ReportLayout addressBlockLayout() {
    print::ReportLayout layout;
    layout.paper = QPageSize(QPageSize::Letter);
    layout.orientation = QPageLayout::Landscape;
    layout.defaultFont = print::ReportFont{QStringLiteral("Arial"), 10, 400};
    layout.bodyX = kBodyX, layout.bodyY = kBodyY, layout.bodyW = kBodyW, layout.bodyH = kBodyH;
    print::Band detail{0, 0, kBandW, kBandH, {}};
    for (int i = 0; i < 3; ++i)
        detail.items.push_back(
            print::textItem(kReturnAddress[i], kReturnAddressX, kReturnAddressY[i], 0, 0));
    for (const BlockField& f : kFields)
        detail.items.push_back(print::fieldItem(f.field, f.picture, f.x, f.y, 0, 0));
    // Copies the band, so items must be added to `detail` before this line.
    layout.detail = detail;
    return layout;
}

patterns::ReportSpec addressBlockSpec() {
    patterns::ReportSpec definition;
    definition.name = kPrnCustName;
    definition.file = data::FileId::Contacts;
    definition.key = data::con::KeyPID;
    definition.progressBy = print::ProgressBy::Number;
    definition.progressField = data::con::PID;
    definition.layout = addressBlockLayout();
    definition.preview = true;
    definition.previewZoom = 100;
    return definition;
}

ui::Procedure prnCust(const patterns::ProcedureEnv& env, print::PrinterSource printer) {
    return patterns::reportProcedure(env, addressBlockSpec(), std::move(printer));
}

}  // namespace vx::reports
