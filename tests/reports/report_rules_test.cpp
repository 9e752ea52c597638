// The plain rules under every report: the percentage, the batch size, and how bands
// are laid onto pages.
#include <gtest/gtest.h>

#include "platform/print/report_document.h"
#include "platform/print/report_progress.h"
#include "reports/contact_list_reports.h"

namespace vx::reports {
namespace {

TEST(ReportProgress, NumberRunsFromLowToHighWithinOneAndHundred) {
    const auto r = print::ProgressRule::number(100, 300);
    EXPECT_EQ(r.percent(std::int64_t(100), 1), 1);  // never 0 once a record is taken
    EXPECT_EQ(r.percent(std::int64_t(200), 2), 50);
    EXPECT_EQ(r.percent(std::int64_t(300), 3), 100);
    EXPECT_EQ(r.percent(std::int64_t(900), 4), 100);  // added since the start
    EXPECT_EQ(r.percent(std::int64_t(5), 5), 1);
    EXPECT_EQ(print::ProgressRule::number(7, 7).percent(std::int64_t(7), 1), 50);
}

TEST(ReportProgress, TextGoesByAlphabeticalPositionIgnoringCase) {
    const auto r = print::ProgressRule::text("Adams", "Zimmer");
    EXPECT_EQ(r.percent(std::string("adams"), 1), 1);
    EXPECT_EQ(r.percent(std::string("ZIMMER"), 9), 100);
    const int m = r.percent(std::string("Miller"), 5);
    EXPECT_GT(m, 35);
    EXPECT_LT(m, 65);
    EXPECT_LT(r.percent(std::string("Baker"), 2), r.percent(std::string("miller"), 3));
    EXPECT_LT(r.percent(std::string("miller"), 3), r.percent(std::string("Young"), 4));
    // A long shared lead must not hide the differences after it.
    const auto s = print::ProgressRule::text("Smith Alan", "Smith Zoe");
    EXPECT_LT(s.percent(std::string("Smith Bob"), 2), s.percent(std::string("smith yves"), 3));
    EXPECT_EQ(print::ProgressRule::text("Acme", "ACME").percent(std::string("acme"), 1), 50);
    EXPECT_EQ(print::ProgressRule::text("", "").percent(std::string(""), 1), 50);
    // An empty lowest value (blank names print first) still counts up.
    EXPECT_GE(print::ProgressRule::text("", "Zed").percent(std::string(""), 1), 1);
}

TEST(ReportProgress, CountAddsOnePerRecordUpToHundred) {
    const auto r = print::ProgressRule::count();
    EXPECT_EQ(r.percent(std::int64_t(0), 1), 1);
    EXPECT_EQ(r.percent(std::int64_t(0), 37), 37);
    EXPECT_EQ(r.percent(std::int64_t(0), 100), 100);
    EXPECT_EQ(r.percent(std::int64_t(0), 250), 100);
}

TEST(ReportProgress, BatchGrowsWhileTicksAreShortAndShrinksWhenLong) {
    EXPECT_EQ(print::nextBatchSize(1, 0.0, 1000), 2);
    EXPECT_EQ(print::nextBatchSize(8, 1.0, 1000), 16);      // at most doubling
    EXPECT_EQ(print::nextBatchSize(100, 1000, 1000), 100);  // on time
    EXPECT_EQ(print::nextBatchSize(100, 1250, 1000), 80);
    EXPECT_EQ(print::nextBatchSize(100, 9000, 1000), 50);  // at most halving
    EXPECT_EQ(print::nextBatchSize(1, 5000, 1000), 1);     // never below one
    EXPECT_EQ(print::nextBatchSize(0, 1.0, 1000), 2);
    EXPECT_EQ(print::nextBatchSize(10, 1.0, 40, 64), 400);   // as far as the tick says
    EXPECT_EQ(print::nextBatchSize(10, 0.01, 40, 64), 640);  // within the growth given
}

// The values of one contact for a detail band.
print::FieldSource contact(int pid) {
    return [pid](const std::string& name) {
        if (name == "CON:PID") return runtime::Value(pid);
        return runtime::Value(name + std::to_string(pid));
    };
}

TEST(ReportDocument, ContactBlocksGoFiveToAPageUnderHeaderAndFooter) {
    print::ReportDocument doc(contactListLayout(ContactOrder::ByPID));
    for (int i = 1; i <= 11; ++i) doc.printDetail(contact(i));
    ASSERT_EQ(size_t(doc.pageCount()), 3u);
    const print::Page second = doc.page(1);
    EXPECT_TRUE(second.texts().contains("Print the contacts File by con:KeyPID"));
    EXPECT_TRUE(second.texts().contains("Primary ID"));
    EXPECT_TRUE(second.texts().contains("Page    2"));
    std::vector<int> tops;
    for (const auto& item : second.items)
        if (item.kind == print::ItemKind::Field && item.text.startsWith("CON:SID"))
            tops.push_back(item.rect.y());
    // Blocks 6 to 10, one below the other from the top of the body.
    EXPECT_EQ(tops, (std::vector<int>{2440 + 50, 3620 + 50, 4800 + 50, 5980 + 50, 7160 + 50}));
    EXPECT_EQ(doc.page(2).texts().filter("CON:SID").size(), 1);
}

// Past its memory bound a document writes its page records to a file: every page reads
// back as the same document kept whole in memory shows it, whether its record waits in
// the write buffer, sits in the file, or is the page still open.
TEST(ReportDocument, PagesPastTheMemoryBoundReadBackFromTheFile) {
    print::ReportDocument whole(contactListLayout(ContactOrder::ByPID));
    print::ReportDocument bounded(contactListLayout(ContactOrder::ByPID));
    bounded.setMemoryBound(16 << 10);
    for (int i = 1; i <= 4003; ++i) {
        whole.printDetail(contact(i));
        bounded.printDetail(contact(i));
    }
    ASSERT_EQ(bounded.pageCount(), whole.pageCount());
    EXPECT_GT(bounded.spilledBytes(), std::int64_t(256) << 10);  // some in the file itself
    EXPECT_EQ(whole.spilledBytes(), 0);
    EXPECT_LT(bounded.recordBytes() * 2, whole.recordBytes());
    for (int p : {0, 1, 40, 300, 700, bounded.pageCount() - 2, bounded.pageCount() - 1, 5, 650})
        EXPECT_EQ(bounded.page(p).texts().join("|").toStdString(),
                  whole.page(p).texts().join("|").toStdString())
            << "page " << p;
    EXPECT_TRUE(bounded.page(800).texts().contains("CON:SID4003"));
    // Ended, the open page is sealed too; then cleared, the document starts afresh.
    bounded.endPage();
    EXPECT_EQ(bounded.page(800).texts(), whole.page(800).texts());
    bounded.clear();
    EXPECT_EQ(bounded.spilledBytes(), 0);
    bounded.printDetail(contact(7));
    print::ReportDocument one(contactListLayout(ContactOrder::ByPID));
    one.printDetail(contact(7));
    EXPECT_EQ(bounded.page(0).texts(), one.page(0).texts());
}

TEST(ReportDocument, NarrowBandsFillAcrossThenDown) {
    print::ReportLayout layout;
    layout.bodyX = 10, layout.bodyY = 10, layout.bodyW = 11010, layout.bodyH = 8521;
    layout.detail =
        print::Band{0, 0, 5469, 4240, {print::fieldItem("CON:PID", "@s7", 63, 73, 1000, 170)}};
    print::ReportDocument doc(layout);
    for (int i = 1; i <= 5; ++i) doc.printDetail(contact(i));
    ASSERT_EQ(size_t(doc.pageCount()), 2u);
    std::vector<QPoint> at;
    for (const auto& item : doc.page(0).items) at.push_back(item.rect.topLeft());
    EXPECT_EQ(at, (std::vector<QPoint>{{73, 83}, {5542, 83}, {73, 4323}, {5542, 4323}}));
    EXPECT_EQ(doc.page(1).texts(), QStringList{"5"});
}

TEST(ReportDocument, FieldsShowThroughTheirPictures) {
    EXPECT_EQ(print::ReportDocument::show(runtime::Value(12345), "@s15"), "12345");
    EXPECT_EQ(print::ReportDocument::show(runtime::Value("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "@S15"),
              "ABCDEFGHIJKLMNO");
    EXPECT_EQ(print::ReportDocument::show(runtime::Value(3), "@pPage <<<#p"), "Page    3");
    EXPECT_EQ(print::ReportDocument::show(runtime::Value(1234), "@pPage <<<#p"), "Page 1234");
}

}  // namespace
}  // namespace vx::reports
