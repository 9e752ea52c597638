#pragma once
// The desktop flag "show window contents while dragging", behind an interface so
// start-up and shutdown can be tested without touching the user's desktop.

#include <vector>

namespace vx::runtime {

class DesktopSetting {
public:
    static constexpr int kQueryAction = 38;  // read the flag
    static constexpr int kSetAction = 37;    // change the flag
    // Flags for set(): write the change to the user profile, and tell every window.
    static constexpr int kUpdateProfile = 1;
    static constexpr int kBroadcast = 2;

    virtual ~DesktopSetting() = default;
    // The flag's current value (1 on, 0 off).
    virtual int query() = 0;
    // Sets the flag to `value`; `flags` as above. Returns whether the system took it.
    virtual bool set(int value, int flags) = 0;
};

// The real desktop. On Windows it goes through the system-parameter call; elsewhere
// there is no such flag: query() answers 0 and set() changes nothing.
class SystemDesktopSetting : public DesktopSetting {
public:
    int query() override;
    bool set(int value, int flags) override;
};

// A desktop for tests: holds a value and records every call.
class FakeDesktopSetting : public DesktopSetting {
public:
    struct Call {
        int action = 0;  // kQueryAction or kSetAction
        int value = 0;   // the value set (or answered, for a query)
        int flags = 0;
        bool operator==(const Call&) const = default;
    };

    explicit FakeDesktopSetting(int value = 0) : m_value(value) {}
    int query() override {
        m_calls.push_back({kQueryAction, m_value, 0});
        return m_value;
    }
    bool set(int value, int flags) override {
        m_calls.push_back({kSetAction, value, flags});
        m_value = value;
        return true;
    }
    int value() const { return m_value; }
    const std::vector<Call>& calls() const { return m_calls; }

private:
    int m_value;
    std::vector<Call> m_calls;
};

}  // namespace vx::runtime
