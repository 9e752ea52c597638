/*
 * Copies tables one by one between two databases and proves each copy by reading both sides back.
 * copyOffice probes the whole target first, then creates, fills, commits and checks each table,
 * with checksumOf giving the sums to compare. The first failure ends the run. Tables created by
 * then stay in the target, so a new run into it is refused until they are removed.
 */
#include "office_copy.h"

namespace vx::migrate {

namespace {
constexpr int kPage = 1000;
// Long enough for the biggest file: the copy is the only writer of a target nobody uses yet.
constexpr std::chrono::hours kCopyLimit{4};

// Folds bytes into the running sum `h`, so their order counts. Integers go in as they lie in
// memory, which ties a sum to the machine's byte order.
void mix(std::uint64_t& h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ULL;  // FNV-1a
    }
}
}  // namespace

storage::Error checksumOf(storage::DataFile& file, std::int64_t& records, std::uint64_t& checksum) {
    records = 0;
    // The FNV-1a start value, which is also the sum of an empty file; a missing source keeps the 0
    // of TableCheck.
    checksum = 14695981039346656037ULL;
    storage::ViewSpec viewSpec;
    // No key means physical order. The sum depends on the order, so both sides must be read this
    // way.
    viewSpec.key = -1;
    storage::Error e;
    auto view = file.view(viewSpec, e);
    if (!view) return e;
    std::vector<storage::Record> page;
    // With 2500 records the pages hold 1000, 1000 and 500, and an empty fourth ends the loop. An
    // error ends it too and leaves count and sum partial, so check the result before using them.
    for (e = view->first(kPage, page); e.ok() && !page.empty();
         e = view->after(storage::Record(page.back()), kPage, page)) {
        for (const auto& r : page) {
            ++records;
            for (size_t c = 0; c < r.values.size(); ++c) {
                const std::uint64_t tag = c;
                mix(checksum, &tag, sizeof tag);
                if (const auto* i = std::get_if<std::int64_t>(&r.values[c])) {
                    mix(checksum, i, sizeof *i);
                } else {
                    const auto& s = std::get<std::string>(r.values[c]);
                    // The length goes in before the text, so "ab", "c" and "a", "bc" in
                    // neighbouring columns feed in different bytes.
                    const std::uint64_t n = s.size();
                    mix(checksum, &n, sizeof n);
                    mix(checksum, s.data(), s.size());
                }
            }
        }
    }
    return e;
}

CopyResult copyOffice(storage::Database& from, storage::Database& to,
                      const std::vector<storage::TableDef>& tables,
                      const std::function<void(const std::string&, std::int64_t)>& progress) {
    CopyResult result;
    // Nothing is written into a target that holds any of the files.
    for (const auto& def : tables) {
        storage::DataFile* target = to.file(def);
        const storage::Error e = target->open(storage::OpenMode::ReadOnlyShared);
        target->close();
        // Only FileNotFound lets the copy go on: a file that is there but cannot be opened is
        // refused like one that opens.
        if (e.code != storage::FileNotFound) {
            result.error = "the target already holds " + def.label + " (" + target->path() +
                           (e.ok() ? "" : ": " + e.describe()) + "); nothing was copied";
            return result;
        }
    }
    for (const auto& def : tables) {
        TableCheck check;
        check.label = def.label;
        storage::DataFile* source = from.file(def);
        storage::DataFile* target = to.file(def);
        storage::Error e = source->open(storage::OpenMode::ReadOnlyShared);
        check.missing = e.code == storage::FileNotFound;
        if (!e.ok() && !check.missing) {
            result.error = def.label + ": " + source->path() + ": " + e.describe();
            return result;
        }
        // Done for a missing source too, which is how its empty file comes about.
        if (!(e = target->create()).ok() ||
            !(e = target->open(storage::OpenMode::ReadWriteShared)).ok()) {
            result.error = def.label + ": " + target->path() + ": " + e.describe();
            return result;
        }
        if (!check.missing) {
            storage::Transaction tx(to, {target}, kCopyLimit);
            e = tx.beginError();
            storage::ViewSpec viewSpec;
            viewSpec.key = -1;
            std::unique_ptr<storage::View> view;
            if (e.ok()) view = source->view(viewSpec, e);
            std::vector<storage::Record> page;
            std::int64_t copied = 0;
            if (e.ok()) e = view->first(kPage, page);
            while (e.ok() && !page.empty()) {
                // A page at once: the server driver sends its inserts without waiting for
                // each answer.
                std::vector<storage::Record> copies(page.size());
                // Only the values are taken; the source's position means nothing in the target.
                for (size_t i = 0; i < page.size(); ++i) copies[i].values = page[i].values;
                std::vector<storage::Error> each;
                e = target->addAll(copies, each);
                // One refused record fails the whole table, and the first such error is reported.
                for (size_t i = 0; i < each.size() && e.ok(); ++i) e = each[i];
                if (!e.ok()) break;
                copied += std::int64_t(copies.size());
                if (progress) progress(def.label, copied);
                // Copied out because `page` is overwritten by the same call.
                storage::Record lastRead = page.back();
                e = view->after(lastRead, kPage, page);
            }
            if (e.ok()) e = tx.commit();
            if (!e.ok()) {
                result.error = def.label + ": copying into " + target->path() + ": " + e.describe();
                return result;
            }
            std::int64_t n = 0, m = 0;
            std::uint64_t sum = 0, back = 0;
            if (!(e = checksumOf(*source, n, sum)).ok() ||
                !(e = checksumOf(*target, m, back)).ok()) {
                result.error = def.label + ": checking: " + e.describe();
                return result;
            }
            // Equal counts with different sums mean that a value or the order differs, and the
            // message then reads like "500 records of 500".
            if (n != m || sum != back) {
                result.error = def.label + ": the copy differs from the source (" +
                               std::to_string(m) + " records of " + std::to_string(n) + ")";
                return result;
            }
            check.records = n;
            check.checksum = sum;
        }
        source->close();
        target->close();
        result.tables.push_back(check);
    }
    result.ok = true;
    return result;
}

}  // namespace vx::migrate
