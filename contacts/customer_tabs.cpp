#include "customer_tabs.h"

#include "platform/runtime/text.h"

namespace vx::contacts {

std::string curSales(const std::string& user1) { return runtime::cutText(user1, 20); }

storage::ViewSpec customerViewSpec(const CustomerTab& tab, const std::string& curSales) {
    storage::ViewSpec viewSpec;
    viewSpec.key = tab.key;
    viewSpec.filter = tab.filter;
    if (tab.salesmanRange) viewSpec.rangeEqual = {runtime::trimRight(curSales)};
    viewSpec.withMemos = false;  // the list shows no memo
    return viewSpec;
}

}  // namespace vx::contacts
