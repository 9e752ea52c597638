#include "reports/envelope_report.h"

#include "data/field_ids.h"
#include "reports/one_contact.h"

namespace vx::reports {

namespace {

// Band and body in thousandths of an inch, from the paper's top left corner.
constexpr int kBodyX = 2010, kBodyY = 0, kBodyW = 7167, kBodyH = 6115;
constexpr int kBandW = 7833, kBandH = 3344;

struct EnvelopeField {
    const char* field;
    const char* picture;
    int x, y;
};
// The company stands above the name, and keeps its line when empty so the name never
// moves up into it. The second address line is not printed on the envelope.
constexpr EnvelopeField kFields[] = {
    {"CON:COMPANY", "@S30", 1188, 1958}, {"CON:CONTACT", "@S30", 1188, 2271},
    {"CON:AD1", "@S30", 1188, 2583},     {"CON:CITY", "@S20", 1188, 2906},
    {"CON:STATE", "@S2", 3823, 2906},    {"CON:ZIP", "@S15", 4260, 2906},
};

print::ReportFont envelopeFont() {
    return print::ReportFont{QStringLiteral("Century Schoolbook"), 16, 700};
}

}  // namespace

print::ReportLayout envelopeLayout() {
    print::ReportLayout layout;
    layout.paper = QPageSize(QPageSize::Envelope10);
    layout.orientation = QPageLayout::Landscape;
    layout.bodyX = kBodyX, layout.bodyY = kBodyY, layout.bodyW = kBodyW, layout.bodyH = kBodyH;
    print::Band detail{0, 0, kBandW, kBandH, {}};
    for (const EnvelopeField& f : kFields) {
        print::ReportItem item =
            print::fieldItem(f.field, f.picture, f.x, f.y, 0, 0, envelopeFont());  // auto size
        item.transparent = false;
        detail.items.push_back(item);
    }
    layout.detail = detail;
    return layout;
}

patterns::ReportSpec envelopeSpec(std::int64_t pid) {
    patterns::ReportSpec definition = oneContactSpec(kPrintEnvelopeName, pid, envelopeLayout());
    definition.preview = false;
    definition.fileName = "Envelope " + std::to_string(pid) + ".pdf";
    definition.withMemos = false;  // an envelope prints no memo
    return definition;
}

ui::Procedure printEnvelope(const patterns::ProcedureEnv& env, print::PrinterSource printer) {
    return [env, printer](ui::Call& call) {
        const std::int64_t pid = env.data.contacts().buffer.number(data::con::PID);
        patterns::reportProcedure(env, envelopeSpec(pid), printer)(call);
    };
}

}  // namespace vx::reports
