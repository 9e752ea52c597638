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

// A control as one line of a window table: kind, label, text, place and size, flags and
// the tab or sheet it sits on.
inline ControlDef control(ControlKind kind, const char* label, const char* text = "", int x = 0,
                          int y = 0, int w = 0, int h = 0, unsigned flags = NoFlags,
                          const char* parent = "") {
    ControlDef c;
    c.kind = kind;
    c.label = QString::fromUtf8(label);
    c.text = QString::fromUtf8(text);
    c.x = x, c.y = y, c.w = w, c.h = h;
    c.flags = flags;
    c.parent = QString::fromUtf8(parent);
    return c;
}

// A tab of the sheet `sheet`; the sheet decides its place and size.
inline ControlDef tab(const char* label, const char* text, const char* sheet = "?CURRENTTAB") {
    return control(ControlKind::Tab, label, text, 0, 0, 0, 0, NoFlags, sheet);
}

// A control bound to a field (`field` "CAT:DESC"), shown or typed through `picture`.
inline ControlDef bound(ControlKind kind, const char* label, const char* picture, const char* field,
                        int x, int y, int w, int h, unsigned flags = NoFlags,
                        const char* parent = "") {
    ControlDef c = control(kind, label, "", x, y, w, h, flags, parent);
    c.picture = picture;
    c.binding = field;
    return c;
}

// A list column as the list windows have them: resizable, with a divider on its right.
inline ColumnDef column(const char* header, int width, Qt::Alignment dataAlign, int dataIndent,
                        Qt::Alignment headerAlign, int headerIndent, const char* picture,
                        const char* field) {
    return ColumnDef{header,       width, dataAlign, dataIndent, headerAlign,
                     headerIndent, true,  true,      picture,    field};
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

}  // namespace vx::ui
