/*
 * Builds three contact lists from one page design, with a table row per order supplying what
 * differs. contactListLayout draws a grid of captions in the header and the same grid of fields in
 * the detail band; contactListSpec joins that layout to the key and progress settings of the same
 * row. printContacts passes the result to the shared report procedure.
 */
#include "reports/contact_list_reports.h"

#include "data/dictionary.h"
#include "data/field_ids.h"

namespace vx::reports {

namespace {

// The key and the progress field of a row belong together: progress is measured on the field that
// matches the reading order, as a number for the PID and as text for the other two.
struct Family {
    patterns::ProcedureName name;
    int key;
    print::ProgressBy progressBy;
    int progressField;
    const char* title;
    int headerHeight, detailHeight, bodyHeight;
};

// The enum value is the index into the table, with no range check, so the rows must stay in the
// order of ContactOrder and a new order needs a row of its own.
const Family& family(ContactOrder order) {
    static const Family table[] = {
        {"Printcon:KeyPID", data::con::KeyPID, print::ProgressBy::Number, data::con::PID,
         "Print the contacts File by con:KeyPID", 1440, 1180, 6560},
        {"Printcon:KeyCONTACT", data::con::KeyCONTACT, print::ProgressBy::Text, data::con::CONTACT,
         "Print the contacts File by con:KeyCONTACT", 1440, 1180, 6560},
        {"Printcon:KeyCOMPANY", data::con::KeyCOMPANY, print::ProgressBy::Text, data::con::COMPANY,
         "Contacts by Company Name", 1438, 1177, 6563},
    };
    return table[int(order)];
}

// Each column starts 50 right of the page edge or a divider, and a cell of 1400 ends 50 short of
// the next: 1550 + 1400 = 2950, before the divider at 3000.
constexpr int kColumns[] = {50, 1550, 3050, 4550};
constexpr int kDividers[] = {1500, 3000, 4500};
constexpr int kCellW = 1400, kCellH = 170;

// Captions and kFields pair up by index: entry i goes to column i % 4 and row i / 4. "Telephone 1"
// is entry 9, so it lands in row 2, column 1, as CON:TP1 does. Insert or move an entry in both
// tables alike.
constexpr const char* kCaptions[] = {
    "Primary ID", "Secondary ID", "CONTACT",     "COMPANY",      //
    "AD 1",       "AD 2",         "CITY",        "STATE",        //
    "ZIP",        "Telephone 1",  "Extension 1", "Telephone 2",  //
    "TP 2 E",     "FAX",          "FAXE",        "EMAIL",        //
    "USER 1",     "USER 2",       "USER 3",      "USER 4",       //
    "USER 5",     "USER 6",
};
// Six rows of four hold up to 24 entries; a 25th would index past the end of both row tables.
constexpr int kCaptionRows[] = {310, 490, 670, 850, 1030, 1210};

struct FieldCell {
    const char* field;
    const char* picture;
};
constexpr FieldCell kFields[] = {
    {"CON:PID", "@s15"},   {"CON:SID", "@s15"},   {"CON:CONTACT", "@S30"}, {"CON:COMPANY", "@S30"},
    {"CON:AD1", "@S30"},   {"CON:AD2", "@S30"},   {"CON:CITY", "@S20"},    {"CON:STATE", "@S2"},
    {"CON:ZIP", "@S15"},   {"CON:TP1", "@s15"},   {"CON:TP1E", "@s7"},     {"CON:TP2", "@s15"},
    {"CON:TP2E", "@S7"},   {"CON:FAX", "@S15"},   {"CON:FAXE", "@S7"},     {"CON:EMAIL", "@S30"},
    {"CON:USER1", "@S15"}, {"CON:USER2", "@S15"}, {"CON:USER3", "@S15"},   {"CON:USER4", "@S15"},
    {"CON:USER5", "@S15"}, {"CON:USER6", "@S15"},
};
// Each row lies 260 above its caption row, because the caption grid starts at 260 in the header,
// below the title, and the field grid at 0 in its band.
constexpr int kFieldRows[] = {50, 230, 410, 590, 770, 950};

}  // namespace

patterns::ProcedureName contactReportName(ContactOrder order) { return family(order).name; }

print::ReportLayout contactListLayout(ContactOrder order) {
    const Family& f = family(order);
    print::ReportLayout layout;
    layout.orientation = QPageLayout::Portrait;
    layout.defaultFont = print::ReportFont{QStringLiteral("Arial"), 10, 400};

    // The header runs from 1000 to 2440, where the body starts, and a body of 6560 ends at 9000,
    // where the footer starts. Changing one height means moving what follows it.
    print::Band header{1000, 1000, 6000, f.headerHeight, {}};
    header.items.push_back(print::textItem(f.title, 0, 20, 6000, 220,
                                           print::ReportFont{QStringLiteral("Arial"), 10, 700},
                                           print::AlignCentre));
    header.items.push_back(print::boxItem(0, 260, 6000, 1180, QColor(0xC0, 0xC0, 0xC0)));
    for (int x : kDividers) header.items.push_back(print::lineItem(x, 260, 0, 1180));
    for (int i = 0; i < int(std::size(kCaptions)); ++i)
        header.items.push_back(
            print::textItem(kCaptions[i], kColumns[i % 4], kCaptionRows[i / 4], kCellW, kCellH));
    layout.header = header;

    // A body of 6560 takes five detail bands of 1180, 5900 in all; the 660 left over is too little
    // for a sixth.
    layout.bodyX = 1000, layout.bodyY = 2440, layout.bodyW = 6000, layout.bodyH = f.bodyHeight;
    print::Band detail{0, 0, 6000, f.detailHeight, {}};
    for (int x : kDividers) detail.items.push_back(print::lineItem(x, 0, 0, 1180));
    for (int i = 0; i < int(std::size(kFields)); ++i)
        detail.items.push_back(print::fieldItem(kFields[i].field, kFields[i].picture,
                                                kColumns[i % 4], kFieldRows[i / 4], kCellW,
                                                kCellH));
    // Closes the block at the foot of the dividers, from 50 to 5950.
    detail.items.push_back(print::lineItem(50, 1180, 5900, 0));
    layout.detail = detail;

    print::Band footer{1000, 9000, 6000, 219, {}};
    print::ReportItem pageCount;
    pageCount.kind = print::ItemKind::PageNumber;
    // The right edge, 5250 + 700 = 5950, lines up with the end of the rule under each contact.
    pageCount.x = 5250, pageCount.y = 30, pageCount.w = 700, pageCount.h = 135;
    pageCount.picture = QStringLiteral("@pPage <<<#p");
    pageCount.font = print::ReportFont{QStringLiteral("Arial"), 8, 400};
    footer.items.push_back(pageCount);
    layout.footer = footer;
    return layout;
}

patterns::ReportSpec contactListSpec(ContactOrder order) {
    const Family& f = family(order);
    patterns::ReportSpec definition;
    definition.name = f.name;
    definition.file = data::FileId::Contacts;
    definition.key = f.key;
    definition.progressBy = f.progressBy;
    definition.progressField = f.progressField;
    definition.layout = contactListLayout(order);
    definition.preview = true;
    definition.previewZoom.reset();  // tile pages
    return definition;
}

ui::Procedure printContacts(const patterns::ProcedureEnv& env, ContactOrder order,
                            print::PrinterSource printer) {
    return patterns::reportProcedure(env, contactListSpec(order), std::move(printer));
}

}  // namespace vx::reports
