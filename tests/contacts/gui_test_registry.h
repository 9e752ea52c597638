#pragma once
#include <QObject>
#include <vector>

namespace vx::contacts::test {
using TestFactory = QObject* (*)();
inline std::vector<TestFactory>& registeredTests() {
    static std::vector<TestFactory> tests;
    return tests;
}
struct RegisterTest {
    explicit RegisterTest(TestFactory f) { registeredTests().push_back(f); }
};
}  // namespace vx::contacts::test

#define VX_CONTACTS_TEST(Class)                                         \
    static const ::vx::contacts::test::RegisterTest s_register_##Class( \
        []() -> QObject* { return new Class; })
