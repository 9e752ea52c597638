/*
 * Turns one row of the tab table into a browse order, adding a range only for a tab held to one
 * salesman.
 */
#include "customer_tabs.h"

#include "platform/runtime/text.h"

namespace vx::contacts {

std::string curSales(const std::string& user1) { return runtime::cutText(user1, 20); }

patterns::BrowseOrderDef customerOrder(const CustomerTab& tab,
                                       std::function<std::string()> curSales) {
    patterns::BrowseOrderDef order;
    order.key = tab.key;
    order.filter = tab.filter;
    if (tab.salesmanRange)
        order.range = [curSales = std::move(curSales)] {
            // A cut at 20 characters can end in a blank, which is dropped here.
            return std::vector<storage::Value>{runtime::trimRight(curSales())};
        };
    order.locatorField = tab.locatorField;
    order.estimate = tab.estimate;
    return order;
}

}  // namespace vx::contacts
