#pragma once
// What the browse benchmarks stand on: a station with one browse window open, the list's
// model alone over a view of its own, keys sent to the list as the keyboard sends them,
// and the direct SQL reads of an order with the check that they return the rows the
// window shows.

#include <QApplication>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "bench/browse_station.h"
#include "bench/direct_page.h"
#include "data/data_files.h"
#include "platform/storage/view.h"
#include "platform/ui/browse_list.h"
#include "platform/ui/browse_model.h"
#include "platform/ui/window.h"

namespace vx::bench {

std::string root();
std::string masterDir(std::int64_t n);

ui::BrowseList* browseOf(ui::Window* w);

// A key pressed in the list widget, as the keyboard delivers it. The widget is found
// once per window: finding it is the benchmark's work, not the window's.
void sendKey(ui::Window* w, int key, const QString& text);

// A station with one browse window open on it, and the same file's views for the
// baselines. The file stays open between windows, held by the benchmark as another
// window of the frame would hold it.
struct OpenBrowse {
    std::unique_ptr<BrowseStation> station;
    data::DataFiles::Set* set = nullptr;
    ui::Procedure procedure;
    ui::Window* window = nullptr;
    int page = 0;
    std::string why;

    bool open(const std::string& dir, data::FileId id,
              const std::function<ui::Procedure(BrowseStation&)>& make, runtime::DayNumber today) {
        station = std::make_unique<BrowseStation>(dir, today);
        set = &station->files->of(id);
        set->rm.open();
        if (set->fm.ensureOpen() != data::Outcome::Ok) {
            why = station->lastMessage();
            return false;
        }
        procedure = make(*station);
        window = station->start(procedure);
        QApplication::processEvents();
        if (!window || !browseOf(window) || browseOf(window)->model().isEmpty()) {
            why = "the browse did not open with rows: " + station->lastMessage();
            return false;
        }
        page = browseOf(window)->model().pageSize();
        return true;
    }
    ui::BrowseList& list() { return *browseOf(window); }
    storage::DataFile& file() { return *set->fm.file(); }
    // The same file on a direct connection of its own, for the baselines.
    DirectDb& db() {
        if (!direct) direct = std::make_unique<DirectDb>(file().path());
        return *direct;
    }
    std::unique_ptr<DirectDb> direct;
    std::unique_ptr<storage::View> view(const storage::ViewSpec& viewSpec) {
        storage::Error e;
        return file().view(viewSpec, e);
    }
};

// The list's model alone, over a view of its own: what the browse reads, without the
// widget around it. Its order is set up as the browse pattern sets up its own.
struct BareModel {
    ui::BrowseModel model;
    BareModel(OpenBrowse& b, const storage::ViewSpec& viewSpec, int locatorField,
              ui::Estimate estimate) {
        model.setPageSize(b.page);
        model.setView(b.view(viewSpec), orderFor(b, viewSpec, locatorField, estimate));
        model.readFirst();
    }
    static ui::BrowseOrder orderFor(OpenBrowse& b, const storage::ViewSpec& viewSpec,
                                    int locatorField, ui::Estimate estimate) {
        const data::FileDef& fd = b.set->fm.def();
        const data::KeyDef& key = fd.keys.at(size_t(viewSpec.key));
        data::RecordBuffer blank(fd);
        blank.clear();
        for (size_t i = 0; i < viewSpec.rangeEqual.size(); ++i)
            blank.record().values[size_t(key.components[i].field)] = viewSpec.rangeEqual[i];
        ui::BrowseOrder bo;
        bo.blank = blank.record();
        for (size_t i = 0; i < key.components.size(); ++i)
            if (key.components[i].field == locatorField) {
                bo.locatorColumn = locatorField;
                bo.locatorComponents = int(i) + 1;
            }
        bo.estimate = estimate;
        bo.estimateColumn =
            key.components[std::min(viewSpec.rangeEqual.size(), key.components.size() - 1)].field;
        return bo;
    }
};

// The direct reads of an order: the tab's condition written in SQL (customer_tab_sql.h),
// or none for an order without a filter; nullptr with the reason in `why`.
std::unique_ptr<DirectPage> directFor(OpenBrowse& b, const storage::ViewSpec& viewSpec,
                                      std::string& why);
// The same with the window's sheet first set to `sheetTab`.
std::unique_ptr<DirectPage> directOnTab(OpenBrowse& b, int sheetTab,
                                        const storage::ViewSpec& viewSpec, std::string& why);

// "" when the direct read returned the rows `model` shows.
std::string sameRows(const DirectPage& d, const ui::BrowseModel& model);

}  // namespace vx::bench
