// The browse model over a real view of the Cat file: paging by keys, the locator, the
// re-read around a record, the scroll-bar estimate; and the model tester throughout.

#include "platform/ui/browse_model.h"

#include <QAbstractItemModelTester>

#include "category_fixture.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::categories::test;

namespace {

std::vector<std::string> descs(const ui::BrowseModel& m) {
    std::vector<std::string> out;
    for (int r = 0; r < m.rowCount(); ++r) out.push_back(m.cellText(r, 0).toStdString());
    return out;
}

// A view that counts the reads passed on to the real one.
class CountingView : public storage::View {
public:
    explicit CountingView(std::unique_ptr<storage::View> inner) : m_inner(std::move(inner)) {}
    int reads = 0;
    storage::Error first(int n, std::vector<storage::Record>& out) override {
        return ++reads, m_inner->first(n, out);
    }
    storage::Error last(int n, std::vector<storage::Record>& out) override {
        return ++reads, m_inner->last(n, out);
    }
    storage::Error after(const storage::Record& from, int n,
                         std::vector<storage::Record>& out) override {
        return ++reads, m_inner->after(from, n, out);
    }
    storage::Error before(const storage::Record& from, int n,
                          std::vector<storage::Record>& out) override {
        return ++reads, m_inner->before(from, n, out);
    }
    storage::Error seek(const storage::Record& at, int components, int n,
                        std::vector<storage::Record>& out) override {
        return ++reads, m_inner->seek(at, components, n, out);
    }
    bool contains(storage::Position position) override {
        return ++reads, m_inner->contains(position);
    }

private:
    std::unique_ptr<storage::View> m_inner;
};

}  // namespace

class BrowseModelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CategoryFixture> f;
    std::unique_ptr<ui::BrowseModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;

    void makeModel(const std::vector<std::string>& names, int page) {
        f->add(names);
        auto& cat = f->files->cat();
        cat.rm.open();
        QCOMPARE(cat.fm.ensureOpen(), data::Outcome::Ok);
        storage::Error e;
        storage::ViewSpec viewSpec;
        viewSpec.key = data::cat::KeyDesc;
        auto view = cat.fm.file()->view(viewSpec, e);
        QVERIFY(e.ok());
        model = std::make_unique<ui::BrowseModel>();
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        ui::ColumnDef col;
        col.header = "Desc";
        col.picture = "@s20";
        model->setColumns({{col, data::cat::DESC}});
        data::RecordBuffer blank(data::catDef());
        ui::BrowseOrder order{data::cat::DESC, 1, ui::Estimate::Alphabetic, data::cat::DESC,
                              blank.record()};
        model->setView(std::move(view), order);
        model->setPageSize(page);
    }

private slots:
    void init() { f = std::make_unique<CategoryFixture>(); }
    void cleanup() {
        tester.reset();
        model.reset();
        f->files->cat().rm.close();
        f.reset();
    }

    void pagesByKeyAndStopsAtTheEnds() {
        makeModel({"e", "a", "d", "b", "f", "c", "g"}, 3);
        QVERIFY(model->readFirst().ok());
        QCOMPARE(descs(*model), (std::vector<std::string>{"a", "b", "c"}));
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("Desc"));
        int moved = 0;
        QVERIFY(model->scrollBy(2, &moved).ok());
        QCOMPARE(moved, 2);
        QCOMPARE(descs(*model), (std::vector<std::string>{"c", "d", "e"}));
        QVERIFY(model->scrollBy(5, &moved).ok());
        QCOMPARE(moved, 2);  // only two more records
        QCOMPARE(descs(*model), (std::vector<std::string>{"e", "f", "g"}));
        QVERIFY(model->scrollBy(1, &moved).ok());
        QCOMPARE(moved, 0);
        QVERIFY(model->scrollBy(-3, &moved).ok());
        QCOMPARE(moved, -3);
        QCOMPARE(descs(*model), (std::vector<std::string>{"b", "c", "d"}));
        QVERIFY(model->scrollBy(-5, &moved).ok());
        QCOMPARE(moved, -1);
        QVERIFY(model->readLast().ok());
        QCOMPARE(descs(*model), (std::vector<std::string>{"e", "f", "g"}));
        // Further than a page at once, either way.
        QVERIFY(model->scrollBy(-4, &moved).ok());
        QCOMPARE(moved, -4);
        QCOMPARE(descs(*model), (std::vector<std::string>{"a", "b", "c"}));
        QVERIFY(model->scrollBy(4, &moved).ok());
        QCOMPARE(moved, 4);
        QCOMPARE(descs(*model), (std::vector<std::string>{"e", "f", "g"}));
        // A larger page is topped up at once, from above when the order ends.
        model->setPageSize(5);
        QCOMPARE(descs(*model), (std::vector<std::string>{"c", "d", "e", "f", "g"}));
    }

    void locatesWithoutCaseAndNearTheEnd() {
        makeModel({"apple", "Banana", "cherry", "Coconut", "date", "zinc"}, 3);
        int row = -1;
        QVERIFY(model->locate("C", &row).ok());
        QCOMPARE(descs(*model), (std::vector<std::string>{"cherry", "Coconut", "date"}));
        QCOMPARE(row, 0);
        QVERIFY(model->locate("z", &row).ok());  // a short page is filled from before
        QCOMPARE(descs(*model), (std::vector<std::string>{"Coconut", "date", "zinc"}));
        QCOMPARE(model->cellText(row, 0), QString("zinc"));
        QVERIFY(model->locate("~", &row).ok());  // after every key: the last row
        QCOMPARE(model->cellText(row, 0), QString("zinc"));
    }

    void readsAroundARecordThatIsGone() {
        makeModel({"a", "b", "c", "d", "e", "f"}, 3);
        QVERIFY(model->readFirst().ok());
        QVERIFY(model->scrollBy(2).ok());                 // c d e
        const storage::Record anchor = model->record(1);  // d
        int row = -1;
        QVERIFY(model->readAround(anchor, 1, &row).ok());
        QCOMPARE(descs(*model), (std::vector<std::string>{"c", "d", "e"}));
        QCOMPARE(row, 1);
        // Delete d: the record after it takes its place.
        auto& cat = f->files->cat();
        cat.buffer.record() = anchor;
        QCOMPARE(cat.fm.remove(), data::Outcome::Ok);
        QVERIFY(model->readAround(anchor, 1, &row).ok());
        QCOMPARE(descs(*model), (std::vector<std::string>{"c", "e", "f"}));
        QCOMPARE(model->cellText(row, 0), QString("e"));
        QCOMPARE(model->rowOf(anchor.position), -1);
        // Wanted at the first row: the page starts at the anchor.
        QVERIFY(model->readFirst().ok());  // a b c
        const storage::Record b = model->record(1);
        QVERIFY(model->readAround(b, 0, &row).ok());
        QCOMPARE(descs(*model), (std::vector<std::string>{"b", "c", "e"}));
        QCOMPARE(row, 0);
    }

    void estimateFollowsTheKeyOrder() {
        makeModel({"Alpha", "beta", "Mango", "mz", "zulu"}, 5);
        QVERIFY(model->readFirst().ok());
        double last = -1;
        for (int r = 0; r < model->rowCount(); ++r) {
            auto e = model->estimate(model->record(r));
            QVERIFY(e);
            QVERIFY2(*e > last, qPrintable(model->cellText(r, 0)));
            last = *e;
        }
        QCOMPARE(*model->estimate(model->record(0)), 0.0);
        QCOMPARE(*model->estimate(model->record(4)), 1.0);
        // Dragging the thumb to the middle lands on the first record whose estimate is
        // at or past the middle.
        auto mid = model->keyAt(0.5);
        QVERIFY(mid);
        int row = -1;
        QVERIFY(model->seek(*mid, 1, &row).ok());
        QVERIFY(row > 0);
        QVERIFY(*model->estimate(model->record(row)) >= 0.5);
        QVERIFY(*model->estimate(model->record(row - 1)) < 0.5);
        QCOMPARE(model->keyAt(0.0)->text(data::cat::DESC), std::string("alpha"));
    }

    // The first page is one read: its first row is the order's first key, so the thumb
    // needs the far bound only once the highlight leaves it, and then reads it once.
    void readsTheFarBoundOnlyWhenAnEstimateNeedsIt() {
        makeModel({"a", "b", "c", "d", "e", "f"}, 3);
        auto& cat = f->files->cat();
        storage::Error e;
        storage::ViewSpec viewSpec;
        viewSpec.key = data::cat::KeyDesc;
        auto* view = new CountingView(cat.fm.file()->view(viewSpec, e));
        model->setView(std::unique_ptr<storage::View>(view), model->order());
        QVERIFY(model->readFirst().ok());
        QCOMPARE(*model->estimate(model->record(0)), 0.0);
        QCOMPARE(view->reads, 1);
        QCOMPARE(*model->estimate(model->record(1)), 0.2);  // b of a..f
        QCOMPARE(view->reads, 2);
        QCOMPARE(*model->estimate(model->record(2)), 0.4);
        QCOMPARE(view->reads, 2);
        // A refresh keeps the page where it was, and reads both bounds again when needed.
        QVERIFY(model->scrollBy(3).ok());
        QVERIFY(model->refresh().ok());
        QCOMPARE(descs(*model), (std::vector<std::string>{"d", "e", "f"}));
        const int reads = view->reads;
        QCOMPARE(*model->estimate(model->record(2)), 1.0);
        QCOMPARE(view->reads, reads + 2);
    }

    void textPositionOrdersAsTheKeyComparesWithoutCase() {
        // As the key compares: '_' (0x5f) before every letter folded to lower case.
        const std::vector<std::string> keyOrder{"",   "!",  "0", "_x", "A",
                                                "ab", "Ac", "B", "z",  "Zz~"};
        for (size_t i = 1; i < keyOrder.size(); ++i)
            QVERIFY2(ui::BrowseModel::textPosition(keyOrder[i - 1]) <
                         ui::BrowseModel::textPosition(keyOrder[i]),
                     keyOrder[i].c_str());
        QCOMPARE(ui::BrowseModel::textPosition("abc"), ui::BrowseModel::textPosition("ABC"));
        QCOMPARE(ui::BrowseModel::textAtPosition(ui::BrowseModel::textPosition("mo")),
                 std::string("mo"));
    }
};
VX_QT_TEST(BrowseModelTest);

#include "browse_model_test.moc"
