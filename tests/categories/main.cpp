/*
 * Runs the registered test classes one after another under a single QApplication and turns their
 * summed failures into the exit status.
 */
#include <QApplication>
#include <QTest>
#include <memory>

#include "category_test_registry.h"
#include "platform/ui/font_spec.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vx::ui::installFontSubstitutions();
    int failed = 0;
    for (auto make : vx::categories::test::registeredTests()) {
        std::unique_ptr<QObject> test(make());
        failed += QTest::qExec(test.get(), argc, argv);
    }
    // The sum is not returned as it is, because POSIX keeps eight bits of an exit status and 256
    // failures would read as success.
    return failed == 0 ? 0 : 1;
}
