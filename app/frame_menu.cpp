#include "frame_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace vx::app {

namespace {

constexpr std::size_t kBrowseStack = 50000;  // the Customers browse and the contact lists
constexpr std::size_t kOtherStack = 25000;

MenuEntry item(QString text, QString label, QString tip, MenuAction action) {
    MenuEntry e;
    e.text = std::move(text);
    e.label = std::move(label);
    e.statusTip = std::move(tip);
    e.action = action;
    return e;
}

MenuEntry start(QString text, QString label, QString tip, patterns::ProcedureName procedure,
                std::size_t stack) {
    MenuEntry e = item(std::move(text), std::move(label), std::move(tip), MenuAction::Start);
    e.procedure = procedure;
    e.stackSize = stack;
    return e;
}

MenuEntry disabled(MenuEntry e) {
    e.disabled = true;
    return e;
}

MenuEntry separator() {
    MenuEntry e;
    e.kind = MenuEntry::Kind::Separator;
    return e;
}

MenuEntry menu(QString text, std::vector<MenuEntry> items) {
    MenuEntry e;
    e.kind = MenuEntry::Kind::Menu;
    e.text = std::move(text);
    e.items = std::move(items);
    return e;
}

std::vector<MenuEntry> makeFrameMenus() {
    std::vector<MenuEntry> bar;
    bar.push_back(
        menu("&File",
             {
                 item("&Print Setup ...", "?PRINTSETUP", "Setup printer", MenuAction::PrintSetup),
                 separator(),
                 item("E&xit", "?EXIT", "Exit this application", MenuAction::Exit),
             }));

    MenuEntry edit =
        menu("&Edit",
             {
                 item("Cu&t", "?CUT", "Remove item to Windows Clipboard", MenuAction::Cut),
                 item("&Copy", "?COPY", "Copy item to Windows Clipboard", MenuAction::Copy),
                 item("&Paste", "?PASTE", "Paste contents of Windows Clipboard", MenuAction::Paste),
             });
    edit.hidden = true;
    bar.push_back(std::move(edit));

    bar.push_back(menu(
        "Utilities",
        {
            disabled(start("Transfer from Tallyon Contacts  ",
                           "?UTILITIESTRANSFERFROMTALLYONCONTACTS", {}, "BrwTLCust", kOtherStack)),
            disabled(start("Import Lead file", "?UTILITIESIMPORTLEADFILE", {}, "ImportLeads",
                           kOtherStack)),
        }));

    bar.push_back(
        menu("&Browse",
             {
                 start("Customer", "?BROWSECONTACTS", "Browse contacts", "BrwCust", kBrowseStack),
                 separator(),
                 start("Lead Catagory", "?BROWSELEADCATAGORY", {}, "BrwCat", kOtherStack),
                 separator(),
                 disabled(start("Billing", "?BROWSEBILLING", {}, "BrwWrk", kOtherStack)),
                 separator(),
                 disabled(item("Reminder", "?BROWSEREMINDER", {}, MenuAction::RunReminder)),
                 separator(),
                 disabled(start("Test Report", "?BROWSETESTREPORT", {}, "PrnCust", kOtherStack)),
             }));

    MenuEntry labels =
        item("Print &Mailing Labels", "?REPORTSREPORTTHECONTACTSFILEITEM17", {}, MenuAction::None);
    labels.hidden = true;
    labels.disabled = true;
    MenuEntry contacts = menu(
        "Report the contacts file",
        {
            labels,
            start("Print Report Sorted by Primary ID", "?PRINTCON:KEYPID",
                  "Print ordered by the con:KeyPID key", "Printcon:KeyPID", kBrowseStack),
            start("Print Report Sorted by Contact", "?PRINTCON:KEYCONTACT",
                  "Print ordered by the con:KeyCONTACT key", "Printcon:KeyCONTACT", kBrowseStack),
            start("Print Report Sorted by Company Name", "?PRINTCON:KEYCOMPANY",
                  "Print ordered by the con:KeyCOMPANY key", "Printcon:KeyCOMPANY", kBrowseStack),
        });
    contacts.label = "?PRINTCONTACTS";
    MenuEntry reports = menu("&Reports", {contacts});
    reports.statusTip = "Report data";
    reports.hidden = true;
    reports.disabled = true;
    bar.push_back(std::move(reports));
    return bar;
}

void addEntries(QMenu* menu, const std::vector<MenuEntry>& entries,
                const std::function<void(const MenuEntry&)>& chosen);

QMenu* addMenu(QWidget* parent, const MenuEntry& entry,
               const std::function<void(const MenuEntry&)>& chosen) {
    auto* m = new QMenu(entry.text, parent);
    if (!entry.label.isEmpty()) m->setObjectName(entry.label);
    QAction* a = m->menuAction();
    a->setObjectName(entry.label);
    a->setStatusTip(entry.statusTip);
    a->setEnabled(!entry.disabled);
    a->setVisible(!entry.hidden);
    addEntries(m, entry.items, chosen);
    return m;
}

void addEntries(QMenu* menu, const std::vector<MenuEntry>& entries,
                const std::function<void(const MenuEntry&)>& chosen) {
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
            case MenuEntry::Kind::Separator:
                menu->addSeparator();
                break;
            case MenuEntry::Kind::Menu:
                menu->addMenu(addMenu(menu, e, chosen));
                break;
            case MenuEntry::Kind::Item: {
                QAction* a = menu->addAction(e.text);
                a->setObjectName(e.label);
                a->setStatusTip(e.statusTip);
                a->setEnabled(!e.disabled);
                a->setVisible(!e.hidden);
                const MenuEntry* entry = &e;
                QObject::connect(a, &QAction::triggered, menu, [chosen, entry] { chosen(*entry); });
                break;
            }
        }
    }
}

}  // namespace

const std::vector<MenuEntry>& frameMenus() {
    static const std::vector<MenuEntry> menus = makeFrameMenus();
    return menus;
}

void buildMenuBar(QMenuBar* bar, const std::vector<MenuEntry>& menus,
                  const std::function<void(const MenuEntry&)>& chosen) {
    for (const MenuEntry& e : menus) {
        if (e.kind != MenuEntry::Kind::Menu) continue;  // a bar holds menus only
        bar->addMenu(addMenu(bar, e, chosen));
    }
}

}  // namespace vx::app
