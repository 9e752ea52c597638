#include "transfer/accounting_contact_form_window.h"

namespace vx::transfer {

using ui::ControlDef;
using K = ui::ControlKind;

namespace {

// One row of the form: a prompt at x 8 and its entry at x 61 on the same line.
struct FormRow {
    const char* field;  // "TLC:CUSTNUM": the entry is "?TLC:CUSTNUM"
    const char* prompt;
    const char* picture;
    int width;
    bool right = false;  // numbers are right-aligned
};

struct FormTab {
    const char* label;
    const char* caption;
    std::vector<FormRow> rows;
};

const std::vector<FormTab>& formTabs() {
    static const std::vector<FormTab> tabs = {
        {"?TAB:1",
         "General",
         {{"TLC:CUSTNUM", "CustNum:", "@n-7", 40, true},
          {"TLC:VENDNUM", "VendNum:", "@n-7", 40, true},
          {"TLC:PID", "PID:", "@s10", 44},
          {"TLC:SID", "SID:", "@s10", 44},
          {"TLC:FNAME", "FName:", "@s20", 84},
          {"TLC:MI", "MI:", "@s1", 40},
          {"TLC:LNAME", "LName:", "@s20", 84},
          {"TLC:CON", "CON:", "@s40", 164},
          {"TLC:COM", "COM:", "@s40", 164},
          {"TLC:AD1", "AD1:", "@s40", 164}}},
        {"?TAB:2",
         "General (cont.)",
         {{"TLC:AD2", "AD2:", "@s40", 164},
          {"TLC:CIT", "CIT:", "@s40", 164},
          {"TLC:STA", "STA:", "@s2", 40},
          {"TLC:ZIP", "ZIP:", "@s10", 44},
          {"TLC:TL1", "TL1:", "@s12", 52},
          {"TLC:PH1EXT", "Ph1Ext:", "@s6", 40},
          {"TLC:PH2EXT", "Ph2Ext:", "@s6", 40},
          {"TLC:FAX", "Fax:", "@s12", 52},
          {"TLC:CELL", "Cell:", "@s12", 52},
          {"TLC:BEEP", "Beep:", "@s12", 52}}},
        {"?TAB:3",
         "General (cont. 2)",
         {{"TLC:EMAIL", "EMail:", "@s40", 164},
          {"TLC:TL2", "TL2:", "@s20", 84},
          // A day number, shown here as the plain number it is stored as.
          {"TLC:LCL", "LCL:", "@n-14", 64, true},
          {"TLC:RCL", "RCL:", "@s15", 64},
          {"TLC:US1", "US1:", "@s40", 164},
          {"TLC:US2", "US2:", "@s40", 164},
          {"TLC:US3", "US3:", "@s40", 164},
          {"TLC:US4", "US4:", "@s40", 164},
          {"TLC:US5", "US5:", "@s20", 84},
          {"TLC:US6", "US6:", "@s40", 164}}},
        {"?TAB:4",
         "General (cont. 3)",
         {{"TLC:US7", "US7:", "@s40", 164}, {"TLC:CCT", "CCT:", "@n-2.0", 40, true}}},
    };
    return tabs;
}

}  // namespace

ui::WindowDefinition brwTLCustWindow() {
    ui::WindowDefinition d;
    d.name = "BrwTLCust";
    d.caption = "Tallyon Contact file";
    d.icon = "Zelk.ico";
    d.width = 403;
    d.height = 198;
    d.controls = {ui::control(K::Sheet, "?CURRENTTAB", "", 4, 4, 395, 172)};
    // The captions do not name the orders they select (see accounting_contact_browse.cpp).
    static const std::pair<const char*, const char*> kTabs[] = {
        {"?TAB:2", "PID"},     {"?TAB:5", "SID"},       {"?TAB:6", "Contact"},
        {"?TAB:7", "Company"}, {"?TAB:8", "City"},      {"?TAB:9", "State"},
        {"?TAB:10", "Zip"},    {"?TAB:11", "LastCall"}, {"?TAB:12", "Recall"},
    };
    for (auto [label, caption] : kTabs) d.controls.push_back(ui::tab(label, caption));
    // The list and the buttons lie on the sheet's area but belong to the window. The list
    // is wider than its columns need only with the window; it scrolls both ways.
    ControlDef list = ui::control(K::List, "?BROWSE:1", "", 8, 30, 385, 124, ui::VScroll);
    list.statusText = "Browsing Records";
    constexpr auto L = Qt::AlignLeft;
    constexpr auto R = Qt::AlignRight;
    list.columns = {
        ui::column("PID", 36, L, 2, L, 2, "@s10", "TLC:PID"),
        ui::column("SID", 31, L, 2, L, 2, "@s10", "TLC:SID"),
        ui::column("FName", 47, L, 2, L, 2, "@s20", "TLC:FNAME"),
        ui::column("MI", 12, L, 2, L, 2, "@s1", "TLC:MI"),
        ui::column("LName", 66, L, 2, L, 2, "@s20", "TLC:LNAME"),
        ui::column("COM", 69, L, 2, L, 2, "@s40", "TLC:COM"),
        ui::column("CON", 60, L, 2, L, 2, "@s40", "TLC:CON"),
        // Day numbers, the second one kept as text: both shown as dates.
        ui::column("LCL", 36, R, 2, L, 0, "@d1", "TLC:LCL"),
        ui::column("RCL", 60, R, 2, L, 0, "@d1", "TLC:RCL"),
    };
    d.controls.push_back(list);
    d.controls.push_back(
        ui::control(K::Button, "?SELECT:2", "&Select", 158, 158, 45, 14, ui::Hidden));
    d.controls.push_back(
        ui::control(K::Button, "?INSERT:3", "&Insert", 207, 158, 45, 14, ui::Hidden));
    d.controls.push_back(ui::control(K::Button, "?CHANGE:3", "&Change", 256, 158, 45, 14));
    d.controls.push_back(ui::control(K::Button, "?DELETE:3", "&Delete", 305, 158, 45, 14));
    d.controls.push_back(
        ui::control(K::Button, "?CLOSE", "E&xit", 12, 180, 45, 14, ui::DefaultButton));
    d.controls.push_back(
        ui::control(K::Button, "?BUTTON6", "Transfer Record to &Vendrix file", 73, 180, 135, 14));
    return d;
}

ui::WindowDefinition updateTLContWindow() {
    ui::WindowDefinition d;
    d.name = "UpdateTLCont";
    d.width = 233;
    d.height = 192;
    d.controls = {ui::control(K::Sheet, "?CURRENTTAB", "", 4, 4, 225, 166)};
    for (const FormTab& tab : formTabs()) {
        d.controls.push_back(ui::tab(tab.label, tab.caption));
        int y = 30;
        for (const FormRow& row : tab.rows) {
            const QString entry = QStringLiteral("?") + QLatin1String(row.field);
            const QString prompt = entry + QStringLiteral(":PROMPT");
            d.controls.push_back(ui::control(K::Prompt, prompt.toUtf8().constData(), row.prompt, 8,
                                             y, 0, 0, ui::NoFlags, tab.label));
            ControlDef e = ui::control(K::Entry, entry.toUtf8().constData(), "", 61, y, row.width,
                                       10, row.right ? ui::RightAligned : ui::NoFlags, tab.label);
            e.picture = row.picture;
            e.binding = row.field;
            d.controls.push_back(e);
            y += 14;
        }
    }
    d.controls.push_back(ui::tab("?TAB:5", "Comments"));
    ControlDef comments =
        ui::control(K::Text, "?TLC:COMMENTS", "", 8, 30, 217, 136, ui::VScroll, "?TAB:5");
    comments.binding = "TLC:COMMENTS";
    d.controls.push_back(comments);
    d.controls.push_back(ui::control(K::Button, "?OK", "OK", 86, 174, 45, 14, ui::DefaultButton));
    d.controls.push_back(ui::control(K::Button, "?CANCEL", "Cancel", 135, 174, 45, 14));
    // Help has no action of its own.
    d.controls.push_back(ui::control(K::Button, "?HELP", "Help", 184, 174, 45, 14));
    return d;
}

std::vector<QString> updateTLContHistory() {
    std::vector<QString> labels;
    for (const FormTab& tab : formTabs())
        for (const FormRow& row : tab.rows)
            labels.push_back(QStringLiteral("?") + QLatin1String(row.field));
    return labels;
}

}  // namespace vx::transfer
