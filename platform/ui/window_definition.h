#pragma once
// A window described as data, the way the window tables describe it: caption, font,
// size in dialog units, and its controls in window order. WindowBuilder turns one into
// widgets; nothing here depends on a widget existing.
//
// Positions and sizes are dialog units of the window's font (see DialogUnits) and are
// always relative to the window's client area, also for a control that sits on a tab:
// the tab only decides when the control is shown.

#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

#include "font_spec.h"

namespace vx::ui {

enum class ControlKind {
    Prompt,  // static text ("string" in some tables); a '&' gives focus to the next control
    Entry,   // single-line input, `picture` says what it accepts
    Text,    // multi-line text (memos)
    Button,
    List,   // a list of rows with columns
    Sheet,  // the tab control; its tabs name it as their parent
    Tab,    // one page of a sheet; x/y/w/h are ignored, the sheet decides
    Check,
    DropList,  // drop-down list without typing
    Box,       // a frame drawn around other controls (they do not belong to it)
    Image,     // a picture file, `text` names it
    Display,   // display-only text, usually bound to a variable and shown through `picture`
};

// Control flags; combine with |.
enum ControlFlag : unsigned {
    NoFlags = 0,
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    DefaultButton = 1u << 2,  // Enter presses it
    ReadOnly = 1u << 3,
    RightAligned = 1u << 4,
    Centred = 1u << 5,
    VScroll = 1u << 6,  // list or text with a vertical scroll bar
    Tidy = 1u << 7,     // entry: blanks around the text dropped and runs inside made one when left
    Viewer = 1u << 8,   // text: shown only, laid out when painted (a window stepping records)
    // sheet: its tabs share one page, each tab's controls shown with the tab; for a sheet
    // whose tabs change what one control beside it shows (a list's order), so that a
    // change of tab switches no page. Its first tab is never hidden.
    OnePage = 1u << 9,
};

// One column of a list: what the window tables give per column. The browse layer reads
// it; the builder only creates the list.
struct ColumnDef {
    QString header;
    int width = 0;  // dialog units
    Qt::Alignment dataAlign = Qt::AlignLeft;
    int dataIndent = 0;  // dialog units
    Qt::Alignment headerAlign = Qt::AlignLeft;
    int headerIndent = 0;
    bool resizable = true;
    bool rightBorder = true;
    QString picture;  // display picture, e.g. "@s20"
    QString field;    // bound field, e.g. "CAT:DESC"
};

struct ControlDef {
    ControlKind kind = ControlKind::Prompt;
    QString label;  // "?INSERT:2": becomes the widget's objectName
    QString text;   // caption, prompt text, tab text, image file name
    int x = 0, y = 0;
    int w = 0, h = 0;  // 0 = the control's natural size in that direction
    QString picture;   // "@s20", "@n-4.0", ...
    QString parent;    // label of the tab or sheet it sits on; empty = the window
    unsigned flags = NoFlags;
    FontSpec font;       // unset = the window's font
    QString statusText;  // shown in the frame's status bar while the pointer is over it
    QString toolTip;
    QString binding;                 // the variable or field it shows and edits, e.g. "CAT:DESC"
    QColor fill;                     // boxes: background fill; invalid = none
    QStringList items;               // drop-down lists: fixed choices, if any
    std::vector<ColumnDef> columns;  // lists and drop-down lists

    bool has(ControlFlag f) const { return (flags & f) != 0; }
};

// The one way the window tables describe a window, its controls, tabs and list columns:
// each control's whole definition in one expression, e.g.
//
//   entry("?CON:SID", "@s15", "CON:SID").at(250, 24, 64, 10).on("?TAB:1").tidy()
//   list("?BROWSE:1").at(8, 20, 389, 98).vscroll().status("Browsing Records").columns({
//       column("PID", 36, "@s20", "CON:PID"),
//       column("ReCall", 36, "@d1", "CON:RCDATE").data(Qt::AlignRight, 2),
//   })
//
// Each maker below starts one kind; the chained calls fill the rest and the result
// converts to the ControlDef (ColumnDef, WindowDefinition) it describes. Nothing is
// derived from a label. The subsystems reach it through patterns/window_controls.h.
class ControlSpec {
public:
    ControlSpec(ControlKind kind, const char* label, const char* text = "") {
        m_def.kind = kind;
        m_def.label = QString::fromUtf8(label);
        m_def.text = QString::fromUtf8(text);
    }

    // Place and size in dialog units; 0 = the natural size in that direction.
    ControlSpec& at(int x, int y, int w = 0, int h = 0) {
        m_def.x = x, m_def.y = y, m_def.w = w, m_def.h = h;
        return *this;
    }
    // The tab or sheet it sits on.
    ControlSpec& on(const char* parent) { return set(m_def.parent, parent); }
    // The field or variable it shows and edits, through `picture`.
    ControlSpec& bind(const char* picture, const char* field) {
        set(m_def.picture, picture);
        return set(m_def.binding, field);
    }
    ControlSpec& font(FontSpec font) {
        m_def.font = std::move(font);
        return *this;
    }
    ControlSpec& fill(QColor colour) {
        m_def.fill = colour;
        return *this;
    }
    ControlSpec& status(const char* text) { return set(m_def.statusText, text); }
    ControlSpec& tip(const char* text) { return set(m_def.toolTip, text); }
    ControlSpec& columns(std::vector<ColumnDef> columns) {
        m_def.columns = std::move(columns);
        return *this;
    }

    ControlSpec& hidden() { return flag(Hidden); }
    ControlSpec& disabled() { return flag(Disabled); }
    ControlSpec& defaultButton() { return flag(DefaultButton); }
    ControlSpec& readOnly() { return flag(ReadOnly); }
    ControlSpec& right() { return flag(RightAligned); }
    ControlSpec& centred() { return flag(Centred); }
    ControlSpec& vscroll() { return flag(VScroll); }
    ControlSpec& tidy() { return flag(Tidy); }
    ControlSpec& viewer() { return flag(Viewer); }
    ControlSpec& onePage() { return flag(OnePage); }

    operator ControlDef() const { return m_def; }

private:
    ControlSpec& set(QString& member, const char* value) {
        member = QString::fromUtf8(value);
        return *this;
    }
    ControlSpec& flag(ControlFlag f) {
        m_def.flags |= f;
        return *this;
    }

    ControlDef m_def;
};

inline ControlSpec prompt(const char* label, const char* text) {
    return {ControlKind::Prompt, label, text};
}
inline ControlSpec button(const char* label, const char* text) {
    return {ControlKind::Button, label, text};
}
inline ControlSpec check(const char* label, const char* text) {
    return {ControlKind::Check, label, text};
}
// An entry, a display or a memo bound to `field` (empty: unbound), shown through `picture`.
inline ControlSpec entry(const char* label, const char* picture = "", const char* field = "") {
    return ControlSpec(ControlKind::Entry, label).bind(picture, field);
}
inline ControlSpec display(const char* label, const char* picture = "", const char* field = "") {
    return ControlSpec(ControlKind::Display, label).bind(picture, field);
}
inline ControlSpec text(const char* label, const char* field = "") {
    return ControlSpec(ControlKind::Text, label).bind("", field);
}
inline ControlSpec dropList(const char* label, const char* field = "") {
    return ControlSpec(ControlKind::DropList, label).bind("", field);
}
inline ControlSpec list(const char* label) { return {ControlKind::List, label}; }
inline ControlSpec box(const char* label, const char* text = "") {
    return {ControlKind::Box, label, text};
}
// A picture file, looked up in the builder's resource folder.
inline ControlSpec image(const char* label, const char* file) {
    return {ControlKind::Image, label, file};
}
// The tab control; its tabs name it as their parent.
inline ControlSpec sheet(const char* label = "?CURRENTTAB") { return {ControlKind::Sheet, label}; }
// A tab of the sheet `sheet`; the sheet decides its place and size.
inline ControlSpec tab(const char* label, const char* text, const char* sheet = "?CURRENTTAB") {
    return ControlSpec(ControlKind::Tab, label, text).on(sheet);
}

// A list column as the list windows have them: resizable, a divider on its right, data
// and heading left-aligned with an indent of 2 unless data() or heading() say otherwise.
class ColumnSpec {
public:
    ColumnSpec(const char* header, int width, const char* picture, const char* field) {
        m_def.header = QString::fromUtf8(header);
        m_def.width = width;
        m_def.dataIndent = 2;
        m_def.headerIndent = 2;
        m_def.picture = QString::fromUtf8(picture);
        m_def.field = QString::fromUtf8(field);
    }

    ColumnSpec& data(Qt::Alignment align, int indent) {
        m_def.dataAlign = align, m_def.dataIndent = indent;
        return *this;
    }
    ColumnSpec& heading(Qt::Alignment align, int indent) {
        m_def.headerAlign = align, m_def.headerIndent = indent;
        return *this;
    }

    operator ColumnDef() const { return m_def; }

private:
    ColumnDef m_def;
};

inline ColumnSpec column(const char* header, int width, const char* picture, const char* field) {
    return {header, width, picture, field};
}

struct WindowDefinition {
    QString name;  // the procedure it belongs to, e.g. "BrwCat"
    QString caption;
    QString icon;  // file name, looked up in the builder's resource folder
    FontSpec font{QStringLiteral("MS Sans Serif"), 8};
    int width = 0, height = 0;  // client area, dialog units
    bool resizable = true;      // never smaller than the designed size
    bool centred = true;
    std::vector<ControlDef> controls;  // window order: creation, stacking and tab order

    const ControlDef* control(const QString& label) const {
        for (const auto& c : controls)
            if (c.label == label) return &c;
        return nullptr;
    }
};

// A window's header in the same dialect, its controls in window order:
//
//   return window("BrwCat", "Lead Catagory").icon("Zelk.ico").size(181, 158).controls({...});
class WindowSpec {
public:
    WindowSpec(QString name, const char* caption) {
        m_def.name = std::move(name);
        m_def.caption = QString::fromUtf8(caption);
    }

    WindowSpec& icon(const char* file) {
        m_def.icon = QString::fromUtf8(file);
        return *this;
    }
    // The client area in dialog units.
    WindowSpec& size(int width, int height) {
        m_def.width = width, m_def.height = height;
        return *this;
    }
    WindowSpec& fixedSize() {
        m_def.resizable = false;
        return *this;
    }
    // Opened where the platform puts a new window, not centred.
    WindowSpec& platformPlaced() {
        m_def.centred = false;
        return *this;
    }
    WindowSpec& controls(std::vector<ControlDef> controls) {
        m_def.controls = std::move(controls);
        return *this;
    }

    operator WindowDefinition() const { return m_def; }

private:
    WindowDefinition m_def;
};

inline WindowSpec window(QString name, const char* caption = "") {
    return {std::move(name), caption};
}

}  // namespace vx::ui
