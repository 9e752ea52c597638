// Bound displays as a window stepping through records shows them.

#include "patterns/form_bindings.h"

#include <QLabel>
#include <QTest>
#include <memory>

#include "data/dictionary.h"
#include "data/field_ids.h"
#include "patterns/window_controls.h"
#include "platform/ui/window_builder.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::patterns;

class FormBindingsTest : public QObject {
    Q_OBJECT
private slots:
    // Each show leaves every display with its field as the buffer holds it: a field the
    // next record holds alike keeps its text, another is shown anew, and a label someone
    // else wrote into gets its field back.
    void displaysShowTheirFieldAtEveryStep() {
        data::RecordBuffer buffer(data::contactsDef());
        buffer.clear();
        std::unique_ptr<ui::Window> w(ui::WindowBuilder().build(
            window("Shown", "Shown")
                .size(200, 40)
                .controls({
                    display("?CON:COMPANY", "@s30", "CON:COMPANY").at(4, 4, 150, 10),
                    display("?CON:LCL", "@d2", "CON:LCL").at(4, 20, 80, 10),
                })));
        FormBindings bindings(buffer, {});
        bindings.bind(*w, true);
        auto showAll = [&] {
            for (auto& e : bindings.entries()) bindings.show(e);
        };
        auto* company = w->control<QLabel>("?CON:COMPANY");
        auto* lastCall = w->control<QLabel>("?CON:LCL");

        buffer.setText(data::con::COMPANY, "Brandt Supply");
        buffer.setDate(data::con::LCL, 739000);
        showAll();
        QCOMPARE(company->text(), QString("Brandt Supply"));
        QCOMPARE(lastCall->text(), QString("04/24/2024"));

        buffer.setDate(data::con::LCL, 739001);  // the next record: the same company
        showAll();
        QCOMPARE(company->text(), QString("Brandt Supply"));
        QCOMPARE(lastCall->text(), QString("04/25/2024"));

        company->setText("written elsewhere");
        showAll();
        QCOMPARE(company->text(), QString("Brandt Supply"));

        buffer.setText(data::con::COMPANY, "Ortega Freight");
        showAll();
        QCOMPARE(company->text(), QString("Ortega Freight"));

        buffer.clear();
        showAll();
        QCOMPARE(company->text(), QString());
        QCOMPARE(lastCall->text(), QString());
    }
};

VX_QT_TEST(FormBindingsTest);
#include "form_bindings_test.moc"
