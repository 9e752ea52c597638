/*
 * Builds and runs a report on a single contact. A table of captions and fields becomes the detail
 * band, which goes with a header into a layout; the layout goes into a run specification limited
 * to one contact number. The procedure reads that number from the shared Contacts buffer when
 * called, adds the THEDATE lookup and hands the specification to the common report procedure.
 */
#include "reports/contact_sheet_report.h"

#include "data/field_ids.h"
#include "reports/one_contact.h"

namespace vx::reports {

namespace {

// Weight comes before size here, though ReportFont is filled as family, points, weight:
// courierNew(400, 16) is 16 points at weight 400.
print::ReportFont courierNew(int weight = 400, double points = 10) {
    return {QStringLiteral("Courier New"), points, weight};
}
print::ReportFont courier(int weight = 400, double points = 10) {
    return {QStringLiteral("Courier"), points, weight};
}
constexpr int kBold = 700;

// One line of the detail table: a caption (no picture) or a field through its picture,
// each taking the size its text needs.
struct Cell {
    // The caption's words, or the field's name when there is a picture.
    const char* text;
    const char* picture;  // nullptr: a caption
    int x, y;
    print::ReportFont font;
};

// Built on the first call and then shared, since the fonts hold QStrings. The text pointers are
// string literals, so they stay valid for the whole run.
const std::vector<Cell>& detailCells() {
    static const std::vector<Cell> cells = {
        {"Primary ID", nullptr, 271, 10, courierNew(kBold)},
        {"Secondary ID", nullptr, 1760, 10, courierNew(kBold)},
        {"Contact", nullptr, 3125, 10, courierNew(kBold)},
        {"CON:PID", "@s15", 271, 156, courierNew()},
        {"CON:SID", "@s15", 1760, 156, courierNew()},
        {"CON:CONTACT", "@S30", 3125, 156, courierNew()},
        {"CON:COMPANY", "@S30", 271, 365, courierNew()},
        {"Voice1", nullptr, 2896, 365, courier(kBold)},
        {"CON:TP1", "@s15", 3479, 365, courierNew()},
        {"Ext", nullptr, 4760, 365, courier(kBold)},
        {"CON:TP1E", "@s7", 5063, 365, courierNew()},
        {"CON:AD1", "@S30", 271, 531, courierNew()},
        {"Voice2", nullptr, 2896, 531, courier(kBold)},
        {"CON:TP2", "@s15", 3479, 531, courierNew()},
        {"Ext", nullptr, 4760, 531, courier(kBold)},
        {"CON:TP2E", "@S7", 5063, 531, courierNew()},
        {"CON:AD2", "@S30", 271, 719, courierNew()},
        {"Fax", nullptr, 3146, 719, courier(kBold)},
        {"CON:FAX", "@S15", 3479, 719, courierNew()},
        {"Ext", nullptr, 4760, 708, courier(kBold)},
        {"CON:FAXE", "@S7", 5063, 719, courierNew()},
        {"CON:CITY", "@S20", 271, 917, courierNew()},
        {"CON:STATE", "@S2", 1958, 917, courierNew()},
        {"CON:ZIP", "@S15", 2135, 917, courierNew()},
        {"email", nullptr, 1781, 1104, courier(kBold)},
        {"CON:EMAIL", "@S30", 2250, 1104, courierNew()},
        {"User Field 1", nullptr, 271, 1396, courierNew(kBold)},
        {"CON:USER1", "@S15", 1281, 1396, courier()},
        {"User Field 4", nullptr, 3469, 1396, courierNew(kBold)},
        {"CON:USER4", "@S15", 4510, 1396, courier()},
        {"User Field 2", nullptr, 271, 1573, courierNew(kBold)},
        {"CON:USER2", "@S15", 1281, 1573, courier()},
        {"User Field 5", nullptr, 3469, 1573, courierNew(kBold)},
        {"CON:USER5", "@S15", 4510, 1573, courier()},
        {"User Field 3", nullptr, 271, 1760, courierNew(kBold)},
        {"CON:USER3", "@S15", 1281, 1760, courier()},
        {"User Field 6", nullptr, 3469, 1771, courierNew(kBold)},
        {"CON:USER6", "@S15", 4510, 1760, courier()},
    };
    return cells;
}

}  // namespace

print::ReportLayout contactRecordLayout() {
    print::ReportLayout layout;
    layout.orientation = QPageLayout::Portrait;  // on the printer's default paper

    print::Band header{990, 271, 6000, 604, {}};
    header.items.push_back(
        print::textItem("Contact Report", 2167, 31, 2333, 271, courierNew(400, 16)));
    header.items.push_back(print::textItem("All Data ", 2510, 250, 0, 0, courierNew(400, 16)));
    header.items.push_back(print::fieldItem("THEDATE", "@d2", 5031, 281, 0, 0));
    // With the header at 271, this rule falls at 271 + 521 = 792, which is where the body begins.
    header.items.push_back(print::lineItem(63, 521, 5875, 0, 10));
    layout.header = header;

    layout.bodyX = 990, layout.bodyY = 792, layout.bodyW = 6000, layout.bodyH = 9917;
    // Two bands of this height would need 17312 of a body 9917 high, so a second contact cannot
    // share the page.
    print::Band detail{10, 10, 5990, 8656, {}};
    // The picture decides the kind of item: "Contact" has none and becomes fixed text, while
    // "CON:CONTACT" with "@S30" becomes a field. Width and height 0 leave the size to the text.
    for (const Cell& c : detailCells())
        detail.items.push_back(c.picture
                                   ? print::fieldItem(c.text, c.picture, c.x, c.y, 0, 0, c.font)
                                   : print::textItem(c.text, c.x, c.y, 0, 0, c.font));
    detail.items.push_back(print::lineItem(73, 1323, 5802, 0, 10));
    detail.items.push_back(print::lineItem(63, 1990, 5844, 0, 10));
    // Wrapped to the box; the lines that do not fit are not printed.
    print::ReportItem remarks =
        print::fieldItem("CON:REMARKS", "", 302, 2031, 5604, 6573, courier());
    remarks.wrap = true;
    remarks.transparent = false;
    // The box ends at 2031 + 6573 = 8604 at most, inside the 8656-high band, and wholeLines can
    // only shorten it. It works on a copy, so the returned item is the one to add. Measuring the
    // font means this layout needs a running QGuiApplication.
    detail.items.push_back(wholeLines(remarks));
    layout.detail = detail;
    return layout;
}

patterns::ReportSpec contactRecordSpec(std::int64_t pid) {
    // The file, key, range, progress and memos come from oneContactSpec; only the preview is added
    // here.
    patterns::ReportSpec definition = oneContactSpec("PrintRecord", pid, contactRecordLayout());
    definition.preview = true;
    definition.previewZoom = 100;
    return definition;
}

ui::Procedure printRecord(const patterns::ProcedureEnv& env, print::PrinterSource printer,
                          ReportDate theDate) {
    // The captures are const inside the lambda, so each call copies printer and theDate and leaves
    // them whole for the next call. Specification and layout are built anew each time, because the
    // contact number may differ.
    return [env, printer = std::move(printer), theDate = std::move(theDate)](ui::Call& call) {
        // The number as the caller loaded it: the run reads its range only at its first
        // tick, by when another window may have loaded another contact into the buffer.
        patterns::ReportSpec definition =
            contactRecordSpec(env.data.contacts().buffer.number(data::con::PID));
        // Must be set before the move below, which hands the specification over.
        definition.variables = theDateVariable(theDate, env.clock);
        patterns::reportProcedure(env, std::move(definition), printer)(call);
    };
}

}  // namespace vx::reports
