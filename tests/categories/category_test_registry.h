#pragma once
// The category tests are several Qt Test classes in one program; each file registers
// its class here and main() runs them all.

#include <QObject>
#include <vector>

namespace vx::categories::test {

using TestFactory = QObject* (*)();

inline std::vector<TestFactory>& registeredTests() {
    static std::vector<TestFactory> tests;
    return tests;
}

struct RegisterTest {
    explicit RegisterTest(TestFactory f) { registeredTests().push_back(f); }
};

}  // namespace vx::categories::test

#define VX_CATEGORY_TEST(Class)                                           \
    static const ::vx::categories::test::RegisterTest s_register_##Class( \
        []() -> QObject* { return new Class; })
