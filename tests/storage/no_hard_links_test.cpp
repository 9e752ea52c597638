// Creating a file where the file system has no hard links (many network shares): this
// program's link() fails as such a share's does.
#include <cerrno>
#include <filesystem>

#include "storage_fixture.h"

extern "C" int link(const char*, const char*) {
    errno = EPERM;
    return -1;
}

namespace vx::storage::testing {
namespace {

TEST_F(StorageTest, AFileIsCreatedWithoutHardLinksAndNeverOverAnother) {
    ASSERT_TRUE(m_file->create().ok());
    ASSERT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
    Record r = person(1, "Ann");
    ASSERT_TRUE(m_file->add(r).ok());
    m_file->close();
    EXPECT_EQ(m_file->create().code, FileExists);
    ASSERT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
    EXPECT_EQ(m_file->recordCount(), 1);
    // No private names left behind.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path().toStdString()))
        EXPECT_EQ(entry.path().string().find(".new-"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace vx::storage::testing
