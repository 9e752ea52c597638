#pragma once
// The office's switches: the work the delivered frame keeps out of reach (billing, the
// transfer, the lead import, the contact-list reports, the envelope and address blocks,
// the reminder), each off unless the office turns it on. They are the office's, kept in
// the shared korvan.INI; what a switched-on reminder runs is each station's own
// (app/station_settings.h). OfficeSettings holds the ones in force for the process and tells every
// window that shows a switched item when they change, so a switch takes effect at once.

#include <QObject>
#include <array>
#include <cstddef>

namespace vx::patterns {

enum class OfficeSwitch : std::size_t {
    Billing,         // the work log: the frame's "Billing" item, the Customers "Billing" button
    Transfer,        // the transfer from the accounting contacts
    LeadImport,      // the lead import
    ContactReports,  // the "&Reports" menu with the three contact lists
    Envelope,        // "Print Envelope" and the address blocks ("Test Report")
    Reminder,        // the "Reminder" item
};
inline constexpr std::size_t kOfficeSwitchCount = 6;

// One set of switches; a default-made one is the delivered default (every switch off).
struct OfficeOptions {
    std::array<bool, kOfficeSwitchCount> switches{};

    bool on(OfficeSwitch s) const { return switches[std::size_t(s)]; }
    void set(OfficeSwitch s, bool value) { switches[std::size_t(s)] = value; }
    bool operator==(const OfficeOptions&) const = default;
};

// The switches in force for the process: one instance, passed in.
class OfficeSettings : public QObject {
    Q_OBJECT
public:
    const OfficeOptions& options() const { return m_options; }
    bool on(OfficeSwitch s) const { return m_options.on(s); }
    // Puts `options` in force; changed() follows when they differ from those held.
    void set(const OfficeOptions& options);

signals:
    void changed();

private:
    OfficeOptions m_options;
};

}  // namespace vx::patterns
