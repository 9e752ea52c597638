// The SQL the driver makes for the seven files, pinned: a change of a width, a type or a
// key shows here, and then needs a new layout version and an upgrade step for the files
// that offices already have.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "data/dictionary.h"
#include "platform/storage/sqlite_schema.h"
#include "platform/storage/sqlite_search.h"

namespace vx::data::testing {
namespace {

std::string generatedSchema() {
    std::string out;
    for (const FileDef* f : allFiles()) {
        const auto sql = storage::sqlite::buildTableSql(f->table);
        out += "-- " + f->table.fileName + " version " + std::to_string(f->table.schemaVersion) +
               "\n" + sql.createTable + ";\n";
        for (const auto& k : sql.keys) out += k.createIndex + ";\n";
        // What the search index holds: a change needs every file's index rebuilt.
        if (f->table.searched()) {
            out += std::string(storage::sqlite::kSearchCreate) + ";\n-- searched:";
            for (const auto& c : f->table.columns)
                if (c.search != storage::Search::None)
                    out += " " + c.name + (c.search == storage::Search::Phone ? "(phone)" : "");
            out += "\n";
        }
        out += "\n";
    }
    return out;
}

TEST(Schema, TheGeneratedSchemaIsTheOnePinned) {
    const std::string golden = VX_SCHEMA_GOLDEN;
    if (std::getenv("VX_WRITE_GOLDEN")) std::ofstream(golden) << generatedSchema();
    std::ifstream in(golden);
    ASSERT_TRUE(in) << golden;
    std::stringstream pinned;
    pinned << in.rdbuf();
    EXPECT_EQ(generatedSchema(), pinned.str());
}

}  // namespace
}  // namespace vx::data::testing
