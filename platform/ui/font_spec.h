#pragma once
// Window fonts are named as the window definitions name them ("MS Sans Serif" 8,
// "Arial" 12 bold). Those families are not installed here, so each is substituted by
// family name with a metric-compatible free font:
//
//   "MS Sans Serif", "Microsoft Sans Serif", "Arial"  -> "Liberation Sans"
//   "Courier New"                                     -> "Liberation Mono"
//   "Times New Roman"                                 -> "Liberation Serif"
//   "Century Schoolbook"                              -> "TeX Gyre Schola"
//
// "MS Sans Serif" goes to Liberation Sans because its successor, Microsoft Sans Serif,
// shares Arial's widths closely, and Liberation Sans has Arial's metrics; so dialog
// units (which follow the font) come out near what the layouts were drawn with.

#include <QFont>
#include <QString>

namespace vx::ui {

struct FontSpec {
    QString family;     // as the definition names it; empty = inherit the window's font
    double points = 0;  // 0 = inherit the size
    bool bold = false;
    bool italic = false;

    bool isSet() const { return !family.isEmpty() || points > 0 || bold || italic; }
};

// The installed family that stands in for `family` (the family itself when nothing is
// substituted for it).
QString substituteFamily(const QString& family);

// Registers the substitutions above with QFont, so that code which builds a QFont by a
// definition's family name (reports, for instance) gets the same font. Idempotent.
void installFontSubstitutions();

// The QFont for a wanted. Fields left unset are taken from `base`.
QFont toQFont(const FontSpec& wanted, const QFont& base = QFont());

}  // namespace vx::ui
