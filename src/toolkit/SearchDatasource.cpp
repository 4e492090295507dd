#include "toolkit/SearchDatasource.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIButton.h"
#include "toolkit/ListShopConfig.h"

namespace {
std::string localized(const std::string& key) {
    return ZDRLocalization::sharedLocalization().localizedStringForKey(key);
}
}  // namespace

void SearchDatasource::initWithSearchDelegate(const std::shared_ptr<SearchDatasourceDelegate>& owner) {
    owner_ = owner;
    if (ListShopConfig::getBoolean(config::kScopeSearch, "displayOnlyDepartments"))
        resourceIds_ = {kResourceDepartments};
    else if (ListShopConfig::getBoolean(config::kScopeSearch, "displayOnlyArticles"))
        resourceIds_ = {kResourceArticles};
    else
        resourceIds_ = {kResourceDepartments, kResourceArticles};
}

void SearchDatasource::resetSearchList() {
    SC_ASSERT_MAIN_THREAD();
    if (auto owner = owner_.lock())
        if (auto table = owner->searchResultsTableView()) table->reloadData();
    if (auto owner = owner_.lock()) owner->searchResultsUpdated();
}

void SearchDatasource::textDidChange(platform::UISearchBar&, const std::string& searchText) {
    if (!searchText.empty()) return searchWithQuery(searchText);
    resetSearchList();
    if (auto owner = owner_.lock()) owner->searchFinished();
}

void SearchDatasource::searchBarSearchButtonClicked(platform::UISearchBar& bar) { bar.resignFirstResponder(); }

void SearchDatasource::searchBarCancelButtonClicked(platform::UISearchBar& bar) {
    if (auto owner = owner_.lock()) owner->searchBarCancelButtonClicked(bar);
}

void SearchDatasource::searchBarTextDidBeginEditing(platform::UISearchBar&) {
    if (auto owner = owner_.lock()) owner->searchWillStart();
}

void SearchDatasource::searchBarTextDidEndEditing(platform::UISearchBar&) {
    if (auto owner = owner_.lock()) owner->searchDidEnd();
}

void SearchDatasource::searchDisplayControllerWillBeginSearch(platform::UISearchDisplayController& display) {
    if (auto& bar = display.searchBar()) {
        bar->setShowsCancelButton(true, false);
        for (auto& view : bar->subviews())
            if (auto button = std::dynamic_pointer_cast<platform::UIButton>(view))
                button->setTitle(localized("cancel"), platform::UIControlStateNormal);
        bar->setPlaceholder(localized("search_hint"));
    }
    if (auto owner = owner_.lock()) owner->searchWillStart();
}

void SearchDatasource::searchDisplayControllerDidBeginSearch(platform::UISearchDisplayController&) {
    if (auto owner = owner_.lock()) owner->searchDidStart();
}

void SearchDatasource::searchDisplayControllerWillEndSearch(platform::UISearchDisplayController&) {
    if (auto owner = owner_.lock()) owner->searchWillEnd();
}

void SearchDatasource::searchDisplayControllerDidEndSearch(platform::UISearchDisplayController& display) {
    if (auto& bar = display.searchBar()) bar->setPlaceholder(localized("search_hint"));
    resetSearchList();
    if (auto owner = owner_.lock()) owner->searchDidEnd();
}

std::shared_ptr<platform::UITableViewCell> SearchDatasource::cellForRowAtIndexPath(platform::UITableView&,
                                                                                   const platform::NSIndexPath&) {
    return std::make_shared<platform::UITableViewCell>(platform::UITableViewCellStyle::Default, "");
}

void SearchDatasource::didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    if (auto owner = owner_.lock()) owner->searchTableViewDidSelectRowAtIndexPath(table, path);
}
