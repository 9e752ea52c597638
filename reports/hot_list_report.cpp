/*
 * Builds and runs a list of the contacts that pass the HOT filter. The layout pairs a page header
 * with a detail band for one contact; the specification adds the file, key, filter and preview
 * settings. The procedure maker completes it with the THEDATE lookup and passes it to the common
 * report procedure. Unlike a report on one contact, nothing here depends on the record buffer.
 */
#include "reports/hot_list_report.h"

#include "data/field_ids.h"

namespace vx::reports {

namespace {

print::ReportFont footlight(double points) {
    return {QStringLiteral("Footlight MT Light"), points, 300};
}
// Defaults to 12 points; the remarks ask for 10.
print::ReportFont courier(int weight = 400, double points = 12) {
    return {QStringLiteral("Courier"), points, weight};
}

}  // namespace

print::ReportLayout hotListLayout() {
    print::ReportLayout layout;
    layout.orientation = QPageLayout::Portrait;  // on the printer's default paper

    print::Band header{510, 240, 6948, 552, {}};
    // 18 points are 250 thousandths of an inch, more than the 208 given here, so the box usually
    // has to grow to hold the title's line.
    header.items.push_back(lineHighAtLeast(
        print::textItem("Hot List", 10, 31, 6896, 208, footlight(18), print::AlignCentre)));
    header.items.push_back(
        print::fieldItem("THEDATE", "@d2", 2813, 302, 0, 0, footlight(14), print::AlignCentre));
    layout.header = header;

    layout.bodyX = 521, layout.bodyY = 802, layout.bodyW = 6938, layout.bodyH = 8469;
    // Six bands take 7440 of the body's 8469; a seventh would need 8680.
    print::Band detail{0, 0, 6938, 1240, {}};
    auto& items = detail.items;
    items.push_back(print::lineItem(21, 52, 6875, 0, 15));
    items.push_back(print::textItem("Phone Num:", 42, 83, 0, 0,
                                    print::ReportFont{QStringLiteral("Courier New"), 12, 700}));
    items.push_back(print::fieldItem("CON:TP1", "@p(###) ###-####pb", 1260, 94, 0, 0, courier()));
    items.push_back(print::fieldItem("CON:COMPANY", "@S30", 3969, 94, 0, 0, courier()));
    items.push_back(print::fieldItem("CON:CONTACT", "@S30", 333, 313, 0, 0, courier()));
    items.push_back(print::fieldItem("CON:AD1", "@S30", 3969, 313, 0, 0, courier()));
    items.push_back(print::textItem("SSN:", 333, 552, 0, 0, courier()));
    items.push_back(print::fieldItem("CON:PRISSN", "@p###-##-####pb", 760, 542, 0, 0, courier()));
    items.push_back(print::fieldItem("CON:CITY", "@S20", 3969, 542, 0, 0, courier()));
    items.push_back(print::fieldItem("CON:STATE", "@S2", 6000, 542, 0, 0, courier()));
    // One line high: only the first line of the wrapped remarks shows.
    print::ReportItem remarks =
        print::fieldItem("CON:REMARKS", "", 83, 802, 6792, 219, courier(400, 10));
    remarks.wrap = true;
    remarks.transparent = false;
    // With a line height and spacing of 160, 1 + (219 - 160) / 160 gives 1 line and the box
    // shrinks to 160.
    items.push_back(wholeLines(remarks));
    layout.detail = detail;
    return layout;
}

patterns::ReportSpec hotListSpec() {
    patterns::ReportSpec definition;
    definition.name = "PrintHOTList";
    definition.file = data::FileId::Contacts;
    definition.key = data::con::KeyLeadCat;
    // No range is set, so the filter alone picks the contacts and the key only gives their order.
    definition.filter = kHotListFilter;
    definition.progressBy = print::ProgressBy::Count;
    definition.layout = hotListLayout();
    definition.preview = true;
    definition.previewZoom = 100;
    definition.withMemos = true;
    return definition;
}

ui::Procedure printHOTList(const patterns::ProcedureEnv& env, print::PrinterSource printer,
                           ReportDate theDate) {
    // Built once, when the procedure is made, so a QGuiApplication must be running by then for the
    // font measuring. The date does not freeze with it: the lookup calls its source each time
    // THEDATE is asked for.
    patterns::ReportSpec definition = hotListSpec();
    definition.variables = theDateVariable(std::move(theDate), env.clock);
    return patterns::reportProcedure(env, std::move(definition), std::move(printer));
}

}  // namespace vx::reports
