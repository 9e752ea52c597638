// The main of every window-test program: a QApplication with the font substitutions the
// windows rely on, then each registered Qt Test class in turn.
#include <QApplication>
#include <QTest>
#include <memory>

#include "platform/ui/font_spec.h"
#include "support/qt_test_registry.h"

namespace {

// Test function names given on the command line ("test_ui fontOverrides"): run only the
// classes that have one, so the other classes do not report it as missing.
bool hasAnyNamedFunction(const QObject& test, int argc, char** argv) {
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') return true;  // options: leave the choice to Qt Test
        named = true;
        QByteArray name(argv[i]);
        name = name.left(name.indexOf(':') < 0 ? name.size() : name.indexOf(':'));
        const QMetaObject* mo = test.metaObject();
        for (int m = mo->methodOffset(); m < mo->methodCount(); ++m)
            if (mo->method(m).name() == name) return true;
    }
    return !named;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vx::ui::installFontSubstitutions();
    int failed = 0;
    for (auto make : vx::test::registeredTests()) {
        std::unique_ptr<QObject> test(make());
        if (!hasAnyNamedFunction(*test, argc, argv)) continue;
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
