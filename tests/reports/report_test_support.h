#pragma once
// What the report window tests share: contacts written straight into the file, and a
// window on a thread of its own that calls a report as the frame or a browse does.

#include <QPrinter>
#include <QTest>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contacts/customer_browse_fixture.h"
#include "platform/storage/database.h"

namespace vx::reports::test {

using contacts::test::ContactFixture;

// One contact: its number and any of its fields (memos too) by index.
struct Row {
    std::int64_t pid;
    std::map<int, std::string> fields;
};

inline void addRows(ContactFixture& f, const std::vector<Row>& rows) {
    auto& c = f.files->contacts();
    c.rm.open();
    QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
    storage::Transaction tx(f.files->database(), {c.fm.file()});
    for (const Row& r : rows) {
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, r.pid);
        for (const auto& [field, text] : r.fields) QVERIFY(c.buffer.setText(field, text));
        QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
    }
    QVERIFY(tx.commit().ok());
    c.rm.close();
}

// A window on its own thread that calls the report and keeps its response.
struct Caller {
    int threadId = 0;
    bool returned = false;
    ui::Response response = 0;

    void run(ContactFixture& f, ui::Procedure report) {
        threadId = f.threads.start([this, report](ui::Call& call) {
            auto* w = new QWidget;
            w->setObjectName("Caller");
            call.open(w);
            call.call(report, [this](ui::Response r) {
                returned = true;
                response = r;
            });
        });
    }
};

// A printer that writes what it prints into the PDF file `path`.
inline std::unique_ptr<QPrinter> pdfPrinter(const QString& path) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    return printer;
}

}  // namespace vx::reports::test
