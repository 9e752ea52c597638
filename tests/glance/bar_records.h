#pragma once
// How many records a bar's list shows: its view read to the end, a page at a time.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "data/data_files.h"
#include "data/file_manager.h"
#include "glance/glance_counts.h"

namespace vx::glance {

inline std::int64_t barRecords(data::DataFiles& files, const Bar& bar) {
    auto& set = files.of(bar.file);
    set.rm.open();
    EXPECT_EQ(set.fm.ensureOpen(), data::Outcome::Ok);
    storage::Error e;
    auto view = set.fm.file()->view(bar.viewSpec, e);
    EXPECT_TRUE(e.ok()) << e.detail;
    std::vector<storage::Record> page;
    std::int64_t n = 0;
    if (view && view->first(100, page).ok())
        while (!page.empty()) {
            n += std::int64_t(page.size());
            const storage::Record last = page.back();
            if (!view->after(last, 100, page).ok()) break;
        }
    set.rm.close();
    return n;
}

}  // namespace vx::glance
