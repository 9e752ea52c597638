#pragma once
// The window tests of a folder are several Qt Test classes in one program; each file
// registers its class here and the shared main() (qt_test_main.cpp) runs them all.

#include <QObject>
#include <vector>

namespace vx::test {

using TestFactory = QObject* (*)();

inline std::vector<TestFactory>& registeredTests() {
    static std::vector<TestFactory> tests;
    return tests;
}

struct RegisterTest {
    explicit RegisterTest(TestFactory f) { registeredTests().push_back(f); }
};

}  // namespace vx::test

#define VX_QT_TEST(Class) \
    static const ::vx::test::RegisterTest s_register_##Class([]() -> QObject* { return new Class; })
