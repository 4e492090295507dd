/*
 * Feeds the inherited page screen with the page of the information record that has the smallest
 * key. The page is put into the query before the base class reads it, and the tab icon is set
 * after.
 */
#include "screens/catalog/InfoPageViewController.h"
#include "model/RSupplier.h"
#include "platform/ui/UIBarItems.h"
#include "screens/common/ScreenTabIcons.h"
#include "toolkit/services/DocumentServices.h"
#include "platform/ThreadChecker.h"

using namespace platform;

RPagePtr InfoPageViewController::firstInformationPage() const {
    SC_ASSERT_MAIN_THREAD();
    auto documents = services().documents();
    if (!documents) return nullptr;
    const auto informations = documents->informations();
    // Points into the local copy of the records, which must therefore outlive it. Entries without
    // a key are passed over.
    const decltype(informations)::Entry* first = nullptr;
    for (const auto& entry : informations)
        if (entry.first && (!first || entry.first->compare(*first->first) < 0)) first = &entry;
    if (!first) return nullptr;
    auto information = std::dynamic_pointer_cast<const RInformation>(first->second);
    // A record of another type yields no page, which leaves the query unchanged.
    return information ? information->page() : nullptr;
}

NavigatorQuery InfoPageViewController::queryWithPage(const NavigatorQuery& query, const RPagePtr& page) {
    if (!page) return query;
    NavigatorQuery withPage = query;
    // Replaces a "page" the caller gave, in the copy only.
    withPage["page"] = Value(std::const_pointer_cast<Object>(std::static_pointer_cast<const Object>(page)));
    return withPage;
}

void InfoPageViewController::initWithNavigatorURL(const std::string& url, const NavigatorQuery& query) {
    PageViewController::initWithNavigatorURL(url, queryWithPage(query, firstInformationPage()));
    // The information tab's root in place of the information menu: it shows the menu's icon in the tab bar.
    tabBarItem()->setImage(screentabicons::named(screentabicons::informationTabIcon()));
}
