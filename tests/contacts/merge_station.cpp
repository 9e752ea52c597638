// A station merging and unmerging contacts 1 and 2 for the kill tests:
//   vx_merge_station cycle DIR N   N steps, each one transaction: when the newest merge is
//                                  in force it is undone, else contacts 1 and 2 are merged
//                                  (1 kept, the values proposed); prints "step" after each
//                                  and "done" at the end, the messages as "message: TITLE"
#include <iostream>
#include <string>

#include "data/merge_contacts.h"
#include "platform/runtime/clock.h"

using namespace vx;

namespace {
class PrintingSink : public runtime::MessageSink {
public:
    runtime::Answer show(const runtime::Message& m) override {
        std::cout << "message: " << m.title << ": " << m.text << std::endl;
        return runtime::Answer::Ok;
    }
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || std::string(argv[1]) != "cycle") return 2;
    PrintingSink sink;
    runtime::ErrorManager errors(&sink);
    data::DataFiles files(storage::openSqliteDatabase(argv[2]), errors);
    files.database().setLockWait(std::chrono::seconds(10));
    runtime::SystemClock clock;
    data::ContactMerge merge(files, clock, {"killed", "station"});
    for (long i = 0, n = std::stol(argv[3]); i < n; ++i) {
        std::vector<storage::Record> newest;
        if (!merge.page(nullptr, 1, newest).ok()) return 1;
        data::RecordBuffer entry(data::mergeLogDef());
        if (!newest.empty()) entry.record() = newest[0];
        if (!newest.empty() && entry.date(data::mrg::UNDONE) == 0) {
            if (merge.undo(entry.number(data::mrg::NUM)) != data::Outcome::Ok) return 1;
        } else {
            std::vector<storage::Record> read;
            if (merge.read({1, 2}, read) != data::Outcome::Ok) return 1;
            storage::Record kept;
            std::string refused;
            if (!data::mergedValues(read, data::proposeMerge(read, 0), kept, refused)) return 1;
            if (merge.merge(read, kept) != data::Outcome::Ok) return 1;
        }
        std::cout << "step" << std::endl;
    }
    std::cout << "done" << std::endl;
    return 0;
}
