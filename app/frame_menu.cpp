/*
 * Holds the frame's menus as a table and turns them into Qt menus. makeFrameMenus writes the
 * table, frameMenus keeps it for the life of the program, and buildMenuBar walks it through
 * addMenu and addEntries, which call each other for nested menus. Menu and item actions take their
 * name, tip and state from their entry; `made` hands each one out as it is created, and `chosen`
 * reports an item that was triggered. The actions point into the table, so it must outlive them
 * unchanged. Separate helpers work out which Alt letters a text or a window claims.
 */
#include "frame_menu.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

namespace vx::app {

namespace {

constexpr std::size_t kBrowseStack = 50000;  // the Customers browse and the contact lists
constexpr std::size_t kOtherStack = 25000;

// A menu entry's whole definition in one expression, the way the window tables describe
// their controls: a maker for the kind, then chained calls for the rest.
class MenuSpec {
public:
    MenuSpec(MenuEntry::Kind kind, const char* text, const char* label) {
        m_entry.kind = kind;
        m_entry.text = QString::fromUtf8(text);
        m_entry.label = QString::fromUtf8(label);
    }

    // The status-bar message while the pointer is on it.
    MenuSpec& tip(const char* text) {
        m_entry.statusTip = QString::fromUtf8(text);
        return *this;
    }
    MenuSpec& keys(const char* sequence) {
        m_entry.keys = QString::fromUtf8(sequence);
        return *this;
    }
    MenuSpec& does(MenuAction action) {
        m_entry.action = action;
        return *this;
    }
    // Sets the action together with the procedure and stack size it needs; a later does() would
    // replace the action and leave the other two behind.
    MenuSpec& starts(patterns::ProcedureName procedure, std::size_t stackSize) {
        m_entry.action = MenuAction::Start;
        m_entry.procedure = procedure;
        m_entry.stackSize = stackSize;
        return *this;
    }
    MenuSpec& disabled() {
        m_entry.disabled = true;
        return *this;
    }
    MenuSpec& hidden() {
        m_entry.hidden = true;
        return *this;
    }
    MenuSpec& switchedBy(patterns::OfficeSwitch s) {
        m_entry.switchedBy = s;
        return *this;
    }
    MenuSpec& items(std::vector<MenuEntry> items) {
        m_entry.items = std::move(items);
        return *this;
    }

    // Implicit, so that a chain can stand directly in a list of MenuEntry. It returns a copy
    // because the MenuSpec is a temporary that ends with the whole expression.
    operator MenuEntry() const { return m_entry; }

private:
    MenuEntry m_entry;
};

MenuSpec item(const char* text, const char* label, MenuAction action) {
    return MenuSpec(MenuEntry::Kind::Item, text, label).does(action);
}

MenuSpec start(const char* text, const char* label, patterns::ProcedureName procedure,
               std::size_t stackSize) {
    return MenuSpec(MenuEntry::Kind::Item, text, label).starts(procedure, stackSize);
}

// Needs no text or name, since addEntries looks at nothing but the kind of a separator.
MenuSpec separator() { return {MenuEntry::Kind::Separator, "", ""}; }

MenuSpec menu(const char* text, const char* label = "") {
    return {MenuEntry::Kind::Menu, text, label};
}

// An entry with switchedBy is also marked disabled here, so it starts out greyed. Building the
// menus does not read the switch; whoever receives the entry and its action through `made` can
// enable it to match the office's settings. A new switched entry needs both calls, or it can be
// chosen before its switch has been looked at.
std::vector<MenuEntry> makeFrameMenus() {
    using patterns::OfficeSwitch;
    return {
        menu("&File").items({
            item("&Print Setup ...", "?PRINTSETUP", MenuAction::PrintSetup).tip("Setup printer"),
            item("Options ...", "?OPTIONS", MenuAction::Options)
                .tip("Switch on the billing, transfer, import, reports and reminder"),
            separator(),
            item("E&xit", "?EXIT", MenuAction::Exit).tip("Exit this application"),
        }),
        menu("&Edit").hidden().items({
            item("Cu&t", "?CUT", MenuAction::Cut).tip("Remove item to Windows Clipboard"),
            item("&Copy", "?COPY", MenuAction::Copy).tip("Copy item to Windows Clipboard"),
            item("&Paste", "?PASTE", MenuAction::Paste).tip("Paste contents of Windows Clipboard"),
        }),
        menu("Utilities")
            .items({
                start("Transfer from Tallyon Contacts  ", "?UTILITIESTRANSFERFROMTALLYONCONTACTS",
                      "BrwTLCust", kOtherStack)
                    .disabled()
                    .switchedBy(OfficeSwitch::Transfer),
                start("Import Lead file", "?UTILITIESIMPORTLEADFILE", "ImportLeads", kOtherStack)
                    .disabled()
                    .switchedBy(OfficeSwitch::LeadImport),
                start("Import CSV/vCard ...", "?UTILITIESIMPORTCSVVCARD", "ImportFile", kOtherStack)
                    .tip("Import contacts or leads from a CSV or vCard file")
                    .disabled()
                    .switchedBy(OfficeSwitch::LeadImport),
                start("Export ...", "?UTILITIESEXPORT", "ExportFile", kOtherStack)
                    .tip("Export a data file to CSV"),
                start("Find &Duplicates ...", "?UTILITIESFINDDUPLICATES", "FindDuplicates",
                      kOtherStack)
                    .tip("List the contacts that are likely the same person, and why"),
                start("Undo a Merge ...", "?UTILITIESUNDOMERGE", "UndoMerge", kOtherStack)
                    .tip("Put back contacts that were merged into one"),
                separator(),
                item("Back Up Now", "?UTILITIESBACKUPNOW", MenuAction::BackUp)
                    .tip("Copy the data files into the backup folder of this station"),
                item("Restore ...", "?UTILITIESRESTORE", MenuAction::Restore)
                    .tip("Put the data files back as a backup holds them"),
            }),
        menu("&Browse").items({
            start("Customer", "?BROWSECONTACTS", "BrwCust", kBrowseStack).tip("Browse contacts"),
            start("Call List", "?BROWSECALLLIST", "CallList", kOtherStack)
                .tip("Step through the contacts due for a call"),
            start("At a &Glance", "?BROWSEATAGLANCE", "AtAGlance", kOtherStack)
                .tip("The week in charts: recalls, calls, leads, issues, hours"),
            start("Find ...", "?BROWSEFIND", "FindContact", kOtherStack)
                .keys("Ctrl+F")
                .tip("Find a contact by anything in it"),
            separator(),
            start("Lead Catagory", "?BROWSELEADCATAGORY", "BrwCat", kOtherStack),
            separator(),
            start("Billing", "?BROWSEBILLING", "BrwWrk", kOtherStack)
                .disabled()
                .switchedBy(OfficeSwitch::Billing),
            separator(),
            item("Reminder", "?BROWSEREMINDER", MenuAction::RunReminder)
                .disabled()
                .switchedBy(OfficeSwitch::Reminder),
            separator(),
            start("Test Report", "?BROWSETESTREPORT", "PrnCust", kOtherStack)
                .disabled()
                .switchedBy(OfficeSwitch::Envelope),
        }),
        menu("&Reports")
            .tip("Report data")
            .hidden()
            .disabled()
            .switchedBy(OfficeSwitch::ContactReports)
            .items({
                menu("Report the contacts file", "?PRINTCONTACTS")
                    .items({
                        item("Print &Mailing Labels", "?REPORTSREPORTTHECONTACTSFILEITEM17",
                             MenuAction::None)
                            .hidden()
                            .disabled(),
                        start("Print Report Sorted by Primary ID", "?PRINTCON:KEYPID",
                              "Printcon:KeyPID", kBrowseStack)
                            .tip("Print ordered by the con:KeyPID key"),
                        start("Print Report Sorted by Contact", "?PRINTCON:KEYCONTACT",
                              "Printcon:KeyCONTACT", kBrowseStack)
                            .tip("Print ordered by the con:KeyCONTACT key"),
                        start("Print Report Sorted by Company Name", "?PRINTCON:KEYCOMPANY",
                              "Printcon:KeyCOMPANY", kBrowseStack)
                            .tip("Print ordered by the con:KeyCOMPANY key"),
                    }),
            }),
    };
}

using Chosen = std::function<void(const MenuEntry&)>;
using Made = std::function<void(const MenuEntry&, QAction*)>;

// Declared ahead because addMenu needs it for a menu's items, while it needs addMenu for submenus.
void addEntries(QMenu* menu, const std::vector<MenuEntry>& entries, const Chosen& chosen,
                const Made& made);

QMenu* addMenu(QWidget* parent, const MenuEntry& entry, const Chosen& chosen, const Made& made) {
    // A hidden menu is made without its Alt letter. Showing its action later does not bring the
    // letter back; the text has to be set again from menuText(entry, true).
    auto* m = new QMenu(menuText(entry, !entry.hidden), parent);
    if (!entry.label.isEmpty()) m->setObjectName(entry.label);
    QAction* a = m->menuAction();
    // The menu and its action carry the same object name, so a search by name has to ask for QMenu
    // or QAction as well.
    a->setObjectName(entry.label);
    a->setStatusTip(entry.statusTip);
    a->setEnabled(!entry.disabled);
    a->setVisible(!entry.hidden);
    // Called before the items are added, so a menu is reported ahead of its contents and is still
    // empty at this point.
    if (made) made(entry, a);
    addEntries(m, entry.items, chosen, made);
    return m;
}

void addEntries(QMenu* menu, const std::vector<MenuEntry>& entries, const Chosen& chosen,
                const Made& made) {
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
            case MenuEntry::Kind::Separator:
                menu->addSeparator();
                break;
            case MenuEntry::Kind::Menu:
                menu->addMenu(addMenu(menu, e, chosen, made));
                break;
            case MenuEntry::Kind::Item: {
                QAction* a = menu->addAction(e.text);
                a->setObjectName(e.label);
                a->setStatusTip(e.statusTip);
                // The shortcut is kept apart from the text, so an entry without keys gets none,
                // and menuText and mnemonicOf never meet it.
                if (!e.keys.isEmpty()) a->setShortcut(QKeySequence(e.keys));
                a->setEnabled(!e.disabled);
                a->setVisible(!e.hidden);
                // This is the address of the element in the vector, not of the loop variable, so
                // it outlasts the loop. Adding to, reordering or freeing the vector while the
                // action exists would leave the handler with a dangling pointer.
                const MenuEntry* entry = &e;
                // `chosen` is copied into each handler, so the caller's function object need not
                // outlive the building of the menus.
                QObject::connect(a, &QAction::triggered, menu, [chosen, entry] { chosen(*entry); });
                if (made) made(e, a);
                break;
            }
        }
    }
}

}  // namespace

QString menuText(const MenuEntry& entry, bool shown) {
    if (shown) return entry.text;
    // A hidden menu claims no Alt letter: the menu bar would take its mnemonic over a
    // button's in a child window ("&Reports" against "&Remove from HOT list"). "&&" stays.
    QString text = entry.text;
    // Pairs are set aside as a control character so that removing single ampersands cannot touch
    // them: "R&&D &List" becomes "R", the mark, "D &List", then loses its lone "&", and ends as
    // "R&&D List".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&&"));
    return text;
}

QChar mnemonicOf(const QString& text) {
    // Stopping one short of the end keeps text[i + 1] in range, so a lone "&" at the end gives no
    // letter. "Save && &Close" skips the pair and gives C; "E&xit" gives X, in upper case so that
    // letters compare alike however they were written.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;  // "&&" is an ampersand shown
            continue;
        }
        return text[i + 1].toUpper();
    }
    // A null character means the text claims no letter; callers have to test for it, as
    // mnemonicLetters does.
    return {};
}

QString mnemonicLetters(const QWidget* window) {
    QString letters;
    auto add = [&letters](const QString& text) {
        const QChar c = mnemonicOf(text);
        // Each letter is kept once, in the order found, so two buttons claiming the same one do
        // not show up as a clash in the result.
        if (!c.isNull() && !letters.contains(c)) letters += c;
    };
    if (!window) return letters;
    // The search goes through nested widgets as well and does not ask whether they are visible, so
    // letters on hidden controls or on pages not shown count too.
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (auto* b = qobject_cast<const QAbstractButton*>(w))
            add(b->text());
        else if (auto* l = qobject_cast<const QLabel*>(w); l && l->buddy())
            add(l->text());
        else if (auto* g = qobject_cast<const QGroupBox*>(w))
            add(g->title());
        else if (auto* bar = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < bar->count(); ++i) add(bar->tabText(i));
    }
    return letters;
}

const std::vector<MenuEntry>& frameMenus() {
    // Built on the first call and never changed afterwards. Returning it by reference matters:
    // menus built from a temporary copy would hold pointers to entries that are gone.
    static const std::vector<MenuEntry> menus = makeFrameMenus();
    return menus;
}

// `made` may be empty, but `chosen` must hold a function, because the handlers call it without a
// test and an empty std::function throws.
void buildMenuBar(QMenuBar* bar, const std::vector<MenuEntry>& menus,
                  const std::function<void(const MenuEntry&)>& chosen,
                  const std::function<void(const MenuEntry&, QAction*)>& made) {
    for (const MenuEntry& e : menus) {
        if (e.kind != MenuEntry::Kind::Menu) continue;  // a bar holds menus only
        bar->addMenu(addMenu(bar, e, chosen, made));
    }
}

}  // namespace vx::app
