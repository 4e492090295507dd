/*
 * Finds the terms page inside the first information page and hands it to the general page
 * controller through the query. Once the view has loaded, the popover size may be set from the
 * shop's look settings.
 */
#include "screens/catalog/TermsAndConditionsPageViewController.h"
#include "model/RAction.h"
#include "screens/common/ArticleDetailLook.h"

using namespace platform;

RPagePtr TermsAndConditionsPageViewController::findPageWithId(const std::string& id, const RPagePtr& page) {
    if (!page) return nullptr;
    if (page->id() == id) return page;
    auto cells = std::dynamic_pointer_cast<const RCellPage>(page);
    if (!cells) return nullptr;
    // If the first cell leads to page A and the second to page B, everything below A is searched
    // before B. Empty groups, empty cells and cells without a page action are passed over.
    for (const auto& group : cells->cellGroups()) {
        if (!group) continue;
        for (const auto& cell : group->cells()) {
            auto action = cell ? std::dynamic_pointer_cast<const RPageAction>(cell->action()) : nullptr;
            if (!action || !action->page()) continue;
            if (auto found = findPageWithId(id, action->page())) return found;
        }
    }
    return nullptr;
}

void TermsAndConditionsPageViewController::initWithNavigatorURL(const std::string& url, const NavigatorQuery& query) {
    PageViewController::initWithNavigatorURL(url, queryWithPage(query, findPageWithId("gtc", firstInformationPage())));
    setHidesBottomBarWhenPushed(true);
}

void TermsAndConditionsPageViewController::viewDidLoad() {
    InfoPageViewController::viewDidLoad();
    // Without configured numbers the popover gets a width of 320 and a height of 0.
    if (detaillook::flag(detaillook::kShop, "fixedPopoverSize"))
        setContentSizeForViewInPopover(CGSizeMake(detaillook::numberOr(detaillook::kShop, "fixedPopoverWidth", 320),
                                                  detaillook::numberOr(detaillook::kShop, "fixedPopoverHeight", 0)));
}
