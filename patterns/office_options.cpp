/*
 * Stores the new switches before signalling, so connected slots already read them.
 */
#include "patterns/office_options.h"

namespace vx::patterns {

void OfficeSettings::set(const OfficeOptions& options) {
    if (options == m_options) return;
    m_options = options;
    emit changed();
}

}  // namespace vx::patterns
