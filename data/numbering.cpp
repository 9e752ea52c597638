/*
 * Finds the next free number for a record and, on request, adds the record under it. The floor is
 * the highest number in the file itself and in the sources that are not looked up one by one; from
 * there candidates are counted upwards, and each is checked against the one-by-one sources before
 * it is used. Sources therefore have to be registered before the first number is asked for. The
 * highest number is not cached here: callers carry it from one add to the next in `last`.
 */
#include "data/numbering.h"

#include <algorithm>

namespace vx::data {

using storage::Error;

namespace {
// Records read at a time from a source without a key on its number.
constexpr int kScanPage = 500;
}  // namespace

Numbering::Numbering(const FileDef& def, storage::DataFile& file)
    : m_def(def), m_file(file), m_key(def.autoNumberKey()) {
    if (m_key >= 0) m_field = def.keys[size_t(m_key)].autoNumberField();
}

// Leaves 0 in `out` for an empty source. Each value goes through assign() into a scratch buffer of
// the numbered file, so a text "0042" counts as 42.
Error Numbering::highestIn(const NumberSource& source, std::int64_t& out) {
    out = 0;
    RecordBuffer read(*source.def);
    RecordBuffer number(m_def);
    auto take = [&](storage::Record&& r) {
        read.record() = std::move(r);
        number.clear();
        // A value that cannot be this file's number is no number it could collide with.
        if (assign(number, m_field, read, source.field))
            out = std::max(out, number.number(m_field));
    };
    if (source.key >= 0) {
        storage::Record last;
        Error e = source.file->lastInKey(source.key, last);
        if (e.code == storage::RecordNotAvailable) return {};
        if (!e.ok()) return e;
        take(std::move(last));
        return {};
    }
    storage::ViewSpec viewSpec;
    viewSpec.withMemos = false;
    Error e;
    std::unique_ptr<storage::View> view = source.file->view(viewSpec, e);
    if (!view) return e.ok() ? Error{storage::FunctionNotSupported, "no view"} : e;
    std::vector<storage::Record> page;
    e = view->first(kScanPage, page);
    while (e.ok() && !page.empty()) {
        // Copied before the loop below moves the page's records out, since after() still needs the
        // last one to continue from.
        const storage::Record from = page.back();
        for (auto& r : page) take(std::move(r));
        e = view->after(from, kScanPage, page);
    }
    return e.code == storage::RecordNotAvailable ? Error{} : e;
}

Error Numbering::highest(std::int64_t& out) {
    out = 0;
    if (m_key < 0) return Error{storage::FunctionNotSupported, "no auto-number key"};
    std::int64_t h = 0;
    Error e = highestIn({&m_file, &m_def, m_field, m_key}, h);
    if (!e.ok()) return e;
    out = h;
    for (const NumberSource& s : m_avoid) {
        // These sources are left to carried(), which tests each candidate instead.
        if (s.eachNumber) continue;
        e = highestIn(s, h);
        if (!e.ok()) return e;
        out = std::max(out, h);
    }
    return {};
}

Error Numbering::carried(const RecordBuffer& buffer, bool& out) {
    out = false;
    for (const NumberSource& s : m_avoid) {
        if (!s.eachNumber) continue;
        RecordBuffer at(*s.def);
        // The candidate is converted to the link's own type first, so 42 is looked up as "42" in a
        // text field.
        if (!assign(at, s.field, buffer, m_field)) continue;  // no value the link can hold
        storage::Record found;
        Error e = s.file->get(s.key, at.record(), found);
        if (e.code == storage::RecordNotAvailable) continue;
        if (!e.ok()) return e;
        out = true;
        return {};
    }
    return {};
}

Error Numbering::addNumbered(RecordBuffer& buffer, bool* readFailed) {
    std::int64_t last = 0;
    Error e = highest(last);
    if (readFailed) *readFailed = !e.ok();
    if (!e.ok()) return e;
    return addAfter(buffer, last);
}

// With `last` 41, 42 carried by a child and 43 already in the file, the record is added as 44 and
// two of the 100 steps are used. After 100 duplicates the duplicate error itself is returned.
Error Numbering::addAfter(RecordBuffer& buffer, std::int64_t& last) {
    if (m_key < 0) return Error{storage::FunctionNotSupported, "no auto-number key"};
    storage::Record& rec = buffer.record();
    std::int64_t next = last;
    Error e;
    // Under the write lock nobody else adds; the steps are for a file another tool
    // numbers behind the lock's back. A number a child carries is no step: each one
    // passed over is a record of the child, so they end.
    for (int step = 0; step < 100;) {
        if (!buffer.setNumber(m_field, ++next)) {
            e = Error{storage::FieldTooLong, "no number left"};
            break;
        }
        bool taken = false;
        if (e = carried(buffer, taken); !e.ok()) break;
        if (taken) continue;
        ++step;
        rec.position = 0;
        e = m_file.add(rec);
        if (e.code != storage::CreatesDuplicateKey) break;
    }
    // A refused setNumber() leaves the previous candidate in the buffer, so every failure in the
    // loop ends here to clear it.
    if (!e.ok()) {
        buffer.setNumber(m_field, 0);
        return e;
    }
    last = next;
    return e;
}

// Needs no step limit: the loop ends at a free number, a failed lookup or the field's upper limit.
Error Numbering::numberAfter(RecordBuffer& buffer, std::int64_t& last) {
    if (m_key < 0) return Error{storage::FunctionNotSupported, "no auto-number key"};
    for (std::int64_t next = last + 1;; ++next) {
        if (!buffer.setNumber(m_field, next)) {
            buffer.setNumber(m_field, 0);
            return Error{storage::FieldTooLong, "no number left"};
        }
        bool taken = false;
        if (Error e = carried(buffer, taken); !e.ok()) {
            buffer.setNumber(m_field, 0);
            return e;
        }
        if (!taken) {
            last = next;
            return {};
        }
    }
}

}  // namespace vx::data
