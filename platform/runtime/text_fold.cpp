/*
 * Turns UTF-8 text into forms that compare equal across case and accents. Pure ASCII takes a short
 * path through lowered(); other text is case folded by Qt and then stripped by withoutMarks().
 * foldedKey() adds the accented form behind the stripped one when the two differ.
 */
#include "text_fold.h"

#include <QString>
#include <algorithm>

namespace vx::runtime {

namespace {

bool plainAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

QString withoutMarks(const QString& folded) {
    // Decomposing splits an accented letter into base letter and marks, which the loop can then
    // drop.
    const QString d = folded.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing &&
            c.category() != QChar::Mark_SpacingCombining)
            out += c;
    // Decomposing may have split what folding joins again (a ligature's letters).
    return out.toCaseFolded().normalized(QString::NormalizationForm_C);
}

}  // namespace

std::string foldCaseAndAccents(std::string_view utf8) {
    // Most stored texts are ASCII: their folding is lower case, without a conversion.
    if (plainAscii(utf8)) return lowered(utf8);
    const QString folded = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toCaseFolded();
    return withoutMarks(folded).toStdString();
}

std::string foldedKey(std::string_view utf8) {
    if (plainAscii(utf8)) return lowered(utf8);
    // Composed so that é typed as one character or as e plus a mark gives the same key, and so
    // that the comparison with the likewise composed primary is fair.
    const QString folded = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))
                               .toCaseFolded()
                               .normalized(QString::NormalizationForm_C);
    const QString primary = withoutMarks(folded);
    if (primary == folded) return primary.toStdString();
    // "Élan" becomes "elan", 0x01, "élan".
    return primary.toStdString() + '\x01' + folded.toStdString();
}

}  // namespace vx::runtime
