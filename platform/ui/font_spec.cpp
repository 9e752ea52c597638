/*
 * One table of family names serves two routes: toQFont() looks a family up for the font it builds,
 * and installFontSubstitutions() hands the same pairs to QFont.
 */
#include "font_spec.h"

#include <QStringList>

namespace vx::ui {

namespace {

struct Substitution {
    const char* family;
    const char* installed;
};

constexpr Substitution kSubstitutions[] = {
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"Times New Roman", "Liberation Serif"},
    {"Century Schoolbook", "TeX Gyre Schola"},
};

}  // namespace

QString substituteFamily(const QString& family) {
    for (const auto& s : kSubstitutions) {
        // The whole name must match, but case is ignored: "arial" gives "Liberation Sans", "Arial
        // Narrow" comes back unchanged.
        if (family.compare(QLatin1String(s.family), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(s.installed);
    }
    return family;
}

void installFontSubstitutions() {
    for (const auto& s : kSubstitutions) {
        const QString family = QString::fromLatin1(s.family);
        if (!QFont::substitutes(family).contains(QLatin1String(s.installed)))
            QFont::insertSubstitution(family, QString::fromLatin1(s.installed));
    }
}

QFont toQFont(const FontSpec& wanted, const QFont& base) {
    QFont font = base;
    if (!wanted.family.isEmpty()) {
        // Ask for the substitute first, so the font is right also where
        // installFontSubstitutions() has not run (fontconfig would pick its own default).
        const QString installed = substituteFamily(wanted.family);
        // The name asked for stays second, as the fallback where the substitute is absent: "Arial"
        // gives "Liberation Sans", then "Arial".
        font.setFamilies(installed == wanted.family ? QStringList{wanted.family}
                                                    : QStringList{installed, wanted.family});
    }
    if (wanted.points > 0) font.setPointSizeF(wanted.points);
    // False means unset, not regular: a bold base stays bold, and italic below works the same way.
    if (wanted.bold) font.setBold(true);
    if (wanted.italic) font.setItalic(true);
    return font;
}

}  // namespace vx::ui
