#include "customer_tabs.h"

#include "platform/runtime/text.h"

namespace vx::contacts {

std::string curSales(const std::string& user1) { return runtime::cutText(user1, 20); }

storage::ViewSpec customerViewSpec(const CustomerTab& tab, const std::string& curSales) {
    storage::ViewSpec spec;
    spec.key = tab.key;
    spec.filter = tab.filter;
    if (tab.salesmanRange) spec.rangeEqual = {runtime::trimRight(curSales)};
    spec.withMemos = false;  // the list shows no memo
    return spec;
}

}  // namespace vx::contacts
