#pragma once
// A report's page layout as data: bands of items placed in thousandths of an inch, the
// way the report tables give them. Bands sit on the paper (page header, page footer)
// or flow through the body (detail); items sit in their band. Nothing here paints:
// ReportDocument lays bands onto pages and ReportRenderer paints the pages.

#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <optional>
#include <vector>

namespace vx::print {

// A font as a layout names it; the system's font configuration replaces a family it
// lacks (Courier New and Arial by their metric twins).
struct ReportFont {
    QString family = QStringLiteral("Arial");
    double points = 10;
    int weight = 400;  // 400 regular, 700 bold, 300 light
    bool operator==(const ReportFont&) const = default;
};

enum class ItemKind {
    Text,        // a fixed string
    Field,       // a field or variable ("CON:PID", "THEDATE") shown through its picture
    PageNumber,  // the page's number shown through its picture
    Line,        // w = 0: vertical line h long; h = 0: horizontal line w long
    Box,         // a rectangle with a border and an optional fill
    Image,       // a fixed picture scaled into the item's box (a chart)
};

enum ItemAlign { AlignLeft = 0, AlignCentre = 1, AlignRight = 2 };

struct ReportItem {
    ItemKind kind = ItemKind::Text;
    int x = 0, y = 0, w = 0, h = 0;  // in the band, thousandths of an inch
    QString text;                    // Text: the string; Field: the field's name
    QString picture;                 // Field, PageNumber: the display picture
    std::optional<ReportFont> font;  // unset: the report's default font
    ItemAlign align = AlignLeft;
    bool autoSize = false;    // the item takes the size its text needs
    bool wrap = false;        // text box: wrapped to its width, cut at its bottom
    bool transparent = true;  // false: the item's box is filled white under its text
    QColor fill;              // Box: invalid = no fill
    int thickness = 10;       // Line, Box border
    QImage image;             // Image: the picture
};

struct Band {
    int x = 0, y = 0;  // header/footer: on the paper; detail: offset in the body
    int w = 0, h = 0;
    std::vector<ReportItem> items;
};

struct ReportLayout {
    // Unset: the printer's default paper. Orientation applies either way.
    std::optional<QPageSize> paper;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    ReportFont defaultFont;
    std::optional<Band> header;
    std::optional<Band> footer;
    int bodyX = 0, bodyY = 0, bodyW = 0, bodyH = 0;  // the detail area on the paper
    Band detail;
};

// Layout-table helpers: one line of a table each.
inline ReportItem textItem(const char* text, int x, int y, int w, int h,
                           std::optional<ReportFont> font = {}, ItemAlign align = AlignLeft) {
    ReportItem i;
    i.kind = ItemKind::Text;
    i.text = QString::fromUtf8(text);
    i.x = x, i.y = y, i.w = w, i.h = h;
    i.font = font;
    i.align = align;
    i.autoSize = w == 0;
    return i;
}
inline ReportItem fieldItem(const char* field, const char* picture, int x, int y, int w, int h,
                            std::optional<ReportFont> font = {}, ItemAlign align = AlignLeft) {
    ReportItem i = textItem(field, x, y, w, h, font, align);
    i.kind = ItemKind::Field;
    i.picture = QString::fromUtf8(picture);
    return i;
}
inline ReportItem lineItem(int x, int y, int w, int h, int thickness = 10) {
    ReportItem i;
    i.kind = ItemKind::Line;
    i.x = x, i.y = y, i.w = w, i.h = h;
    i.thickness = thickness;
    return i;
}
inline ReportItem boxItem(int x, int y, int w, int h, QColor fill) {
    ReportItem i;
    i.kind = ItemKind::Box;
    i.x = x, i.y = y, i.w = w, i.h = h;
    i.fill = fill;
    return i;
}

}  // namespace vx::print
