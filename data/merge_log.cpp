/*
 * Turns a MergeRecord into compact JSON text and back, so that one memo can hold all that undoing
 * a merge needs. A contact becomes a bare array of values in column order, and a moved record
 * becomes a pair of numbers. Decoding checks the shape and type of each part against the contacts
 * definition and names the part that does not fit.
 */
#include "data/merge_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "data/dictionary.h"

namespace vx::data {

namespace {

// Numbers are kept as JSON numbers: every number of a contact is well within the 53 bits
// a JSON reader keeps exactly.
QJsonArray valuesOf(const std::vector<storage::Value>& values) {
    // No field names are stored: the place in the array alone says which column a value belongs
    // to, so valuesFrom must walk the columns in the same order.
    QJsonArray a;
    for (const auto& v : values) {
        if (const auto* i = std::get_if<std::int64_t>(&v))
            a.append(qint64(*i));
        else
            a.append(QString::fromStdString(std::get<std::string>(v)));
    }
    return a;
}

bool valuesFrom(const QJsonValue& json, std::vector<storage::Value>& out) {
    if (!json.isArray()) return false;
    const QJsonArray a = json.toArray();
    const FileDef& def = contactsDef();
    // An entry written before layout version 3 lacks the fields that version added (the
    // import date): they read as empty, so that a merge made then can still be undone.
    int older = 0;
    // If one of 20 columns came with version 3, `older` is 19: arrays of 20 and 19 values are
    // accepted, any other length is refused.
    for (int col = 0; col < def.columnCount(); ++col)
        if (def.field(col).since <= 2) ++older;
    const bool beforeVersion3 = a.size() == older && older != def.columnCount();
    if (a.size() != def.columnCount() && !beforeVersion3) return false;
    out.clear();
    for (int col = 0, at = 0; col < def.columnCount(); ++col) {
        if (beforeVersion3 && def.field(col).since > 2) {
            out.emplace_back(std::int64_t(0));
            continue;
        }
        // `at` moves only when a value is consumed, so it falls behind `col` by each column that
        // was filled in above.
        const QJsonValue v = a[at++];
        if (def.field(col).isTextual()) {
            if (!v.isString()) return false;
            out.emplace_back(v.toString().toStdString());
        } else {
            if (!v.isDouble()) return false;
            out.emplace_back(std::int64_t(v.toInteger()));
        }
    }
    return true;
}

QJsonArray movedOf(const std::vector<MergeRecord::Moved>& moved) {
    QJsonArray a;
    // Issue 7 taken from contact 12 becomes [7,12]; movedFrom relies on that order.
    for (const auto& m : moved) a.append(QJsonArray{qint64(m.number), qint64(m.from)});
    return a;
}

bool movedFrom(const QJsonValue& json, std::vector<MergeRecord::Moved>& out) {
    if (!json.isArray()) return false;
    out.clear();
    for (const QJsonValue& v : json.toArray()) {
        const QJsonArray pair = v.toArray();
        // toArray gives an empty array for anything that is not one, so the size test refuses
        // those entries too.
        if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) return false;
        out.push_back({pair[0].toInteger(), pair[1].toInteger()});
    }
    return true;
}

}  // namespace

std::string encodeMergeRecord(const MergeRecord& m) {
    QJsonArray merged;
    for (const auto& c : m.merged) merged.append(valuesOf(c));
    QJsonObject o{{"keptBefore", valuesOf(m.keptBefore)},
                  {"keptAfter", valuesOf(m.keptAfter)},
                  {"merged", merged},
                  {"issues", movedOf(m.issues)},
                  {"work", movedOf(m.work)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Everything is read into a local record first; on false `out` is untouched and `why` is set.
bool decodeMergeRecord(const std::string& text, MergeRecord& out, std::string& why) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (!doc.isObject()) {
        // Text can be valid JSON and still not an object, such as a plain array; then there is no
        // parse error to quote.
        why = error.error != QJsonParseError::NoError ? error.errorString().toStdString()
                                                      : "not an object";
        return false;
    }
    const QJsonObject o = doc.object();
    MergeRecord m;
    if (!valuesFrom(o["keptBefore"], m.keptBefore) || !valuesFrom(o["keptAfter"], m.keptAfter)) {
        why = "the kept contact";
        return false;
    }
    // A merge takes at least two contacts, so an entry with none merged away is refused.
    if (!o["merged"].isArray() || o["merged"].toArray().isEmpty()) {
        why = "the contacts merged";
        return false;
    }
    for (const QJsonValue& c : o["merged"].toArray()) {
        m.merged.emplace_back();
        if (!valuesFrom(c, m.merged.back())) {
            why = "a contact merged";
            return false;
        }
    }
    // A missing list fails like a malformed one; a merge that moved nothing has empty arrays here.
    if (!movedFrom(o["issues"], m.issues) || !movedFrom(o["work"], m.work)) {
        why = "the records moved";
        return false;
    }
    out = std::move(m);
    return true;
}

}  // namespace vx::data
