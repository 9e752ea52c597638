#pragma once
// Issues and work records under a contact, for tests of what moves with a contact (the
// number change's cascade, a merge): each reserves its number as a form would.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "data/data_files.h"
#include "data/field_ids.h"
#include "data/file_manager.h"

namespace vx::test {

// `n` issues and `n` work records under contact `pid`; the two files open.
inline void addChildren(data::DataFiles& files, std::int64_t pid, int n) {
    auto& i = files.issue();
    auto& w = files.work();
    for (int k = 0; k < n; ++k) {
        i.buffer.clear();
        ASSERT_EQ(i.fm.reserveNumber(), data::Outcome::Ok);
        i.buffer.setText(data::iss::CONPID, std::to_string(pid));
        ASSERT_EQ(i.fm.insert(), data::Outcome::Ok);
        w.buffer.clear();
        ASSERT_EQ(w.fm.reserveNumber(), data::Outcome::Ok);
        w.buffer.setNumber(data::wrk::PID, pid);
        ASSERT_EQ(w.fm.insert(), data::Outcome::Ok);
    }
}

}  // namespace vx::test
