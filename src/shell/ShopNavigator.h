#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "platform/Object.h"
#include "platform/ui/URLNavigator.h"
#include "shell/RoutedObjects.h"

class TableSelectionNavigator;

// The URL router: fills a URL navigator's map with every screen of the system (fifty-one entries in a fixed order,
// after the "*" fallback to the web-page screen that the application delegate registers first), hands out the
// URLs of the tab roots, turns model objects into URLs and opens them, and chooses the department screen class
// from a department's style.
//
// Screens are created by class name through the class registry. A screen class that is not there (a later
// subsystem's screen not built yet) makes its URL open nothing: missingScreen() names the class, the
// application delegate refuses such a URL with an error line in the log, and the driver's "open" reports it as
// not available.
//
// Open by id loads an aggregate and opens its screen once the record is there. The router keeps each such
// aggregate with its load listener until the load ends (the screen is opened, or a failed load is logged) or
// cancelAsynchronousOperations (sent before the interface is rebuilt, and on destruction) drops the listener
// and releases it; an aggregate is never kept without a listener.
//
// The application delegate keeps one router (a memory warning lets it go; the next use makes another). Main
// thread only.
class ShopNavigator : public platform::Object {
public:
    // The router opens on `navigator` (the application's navigator by default).
    explicit ShopNavigator(platform::URLNavigator* navigator = nullptr);
    ~ShopNavigator() override;
    ShopNavigator(const ShopNavigator&) = delete;
    ShopNavigator& operator=(const ShopNavigator&) = delete;

    platform::URLNavigator& navigator() const { return *navigator_; }
    // The navigator the open operations use; none: the application's. A router made by name (the customer's,
    // through the class registry) starts on the application's navigator and is handed its owner's here.
    void setNavigator(platform::URLNavigator* navigator);

    // Registers the router's entries in the map, in their fixed order. A second map (the tablet's second
    // navigator) gets the same entries. The department entries hold the router weakly; once it is gone they
    // ask the router source.
    // Every named screen is mapped to its device variant where one is registered (the name and the device's
    // class suffix: "AccountModifyControllerIPad" on the tablet), else to the plain class; the account tab
    // stays plain, since its tablet variant drops the only way to the user's orders and lists.
    virtual void addToURLMap(platform::URLMap& map);
    // How many entries addToURLMap registers (a customer's router replaces some, never adds).
    static size_t entryCount();
    static std::string deviceClassName(const std::string& className);
    // Where the map's entries find the router once the one that filled them is gone: the application's router
    // of the moment (the delegate installs it at launch and removes it at termination).
    static void setRouterSource(std::function<std::shared_ptr<ShopNavigator>()> source);
    // The router that filled the entries while it lives, else the source's; none without either.
    static std::shared_ptr<ShopNavigator> currentRouter(const std::weak_ptr<ShopNavigator>& filledBy);

    // Full URLs of the tab roots and other fixed places.
    static std::string tabBarURLPath();
    static std::string navBarURLPath();
    static std::string shopTabURLPath();
    static std::string storesTabURLPath();
    static std::string searchTabURLPath();
    static std::string favoritesTabURLPath();
    static std::string suppliersTabURLPath();
    static std::string basketTabURLPath();
    static std::string infoTabURLPath();
    static std::string accountTabURLPath();
    static std::string mediaTabURLPath();
    static std::string videoTabURLPath();
    static std::string galleryTabURLPath();
    static std::string dashboardTabURLPath();
    static std::string syncTabURLPath();
    static std::string pdfTabURLPath();
    static std::string moreURLPath();
    static std::string anchorURLPath();
    static std::string storeInformationURL();

    // "CustomTabBarController" when registered, else "TabBarController"; "CustomZDRConfiguredBarViewController"
    // when registered, else "ZDRConfiguredBarViewController".
    static std::string tabBarClass();
    static std::string navBarClass();

    // The URL and query under which an object opens; none for an object the router does not open (an unknown
    // kind, a department teaser without department, a teaser of another kind). The object is a routed one or a
    // model object (an aggregate), which is read through its adapter (AggregateRoutes); queries carry model
    // objects, never adapters.
    struct Navigation {
        std::string url;
        platform::NavigatorQuery query;
    };
    static std::optional<Navigation> navigationForObject(const std::shared_ptr<platform::Object>& object,
                                                         const platform::NavigatorQuery& query);
    // Opens the object's URL on the navigator; nothing for an object the router does not open.
    static void navigateWithNavigator(platform::URLNavigator& navigator, const std::shared_ptr<platform::Object>& object,
                                      const platform::NavigatorQuery& query, bool animated);

    // The department screen for the department under the query key "department" (the target of the two
    // department patterns; the matched segment is not used).
    std::shared_ptr<platform::UIViewController> viewControllerForDepartment(const std::string& segment,
                                                                           const platform::NavigatorQuery& query);
    // The screen class for the department's style; empty when the style has none (3 without
    // "DepartmentSwipeViewController", 5 and above, a negative style) or the record is not loaded.
    virtual std::string departmentClassForAggregate(const RoutedDepartment& department, bool isRootDepartment) const;
    // A new department screen for the style, initialised with initWithDepartment:query: (it reads the
    // aggregate from the query's "department"); none when the style has no screen or its class is not there.
    // Below the root, a query's "departmentStyle" 2 asks for the showcase whatever the style.
    std::shared_ptr<platform::UIViewController> viewControllerForAggregateDepartment(
        const std::shared_ptr<RoutedDepartment>& department, const platform::NavigatorQuery& query, bool isRootDepartment);

    // Open operations on the router's navigator (animated, with the parent URL opened first when needed).
    void openDepartment(const std::shared_ptr<RoutedDepartment>& department, const std::string& parentURL);
    void openArticleDetail(const std::shared_ptr<RoutedArticle>& article, const std::string& parentURL);
    // Nothing when the article has no tiling URL.
    void openArticleZoomifyImage(const std::shared_ptr<RoutedArticle>& article, const std::string& parentURL);
    void openArticleDetailPage(const std::shared_ptr<platform::Object>& article, const std::shared_ptr<platform::Object>& page,
                               const std::string& parentURL);
    void openPhysicalStorePage(const std::shared_ptr<RoutedStore>& store, const std::string& parentURL);
    void openPhysicalStoreMap(const std::shared_ptr<RoutedStore>& store, const std::string& parentURL, bool bottomBarHidden);
    // The map location of a store as the location screen reads it: "latitude", "longitude" (0 for no store),
    // "latitudeDelta" 0.004385, "longitudeDelta" 0.004705, "title" (name), "subtitle" (address).
    static platform::Value locationForStore(const std::shared_ptr<RoutedStore>& store);

    // Open by id: loads the aggregate and opens its screen once loaded (see the class comment). The model's
    // aggregates (AggregateRoutes) unless another factory is set; none: open by id opens nothing. `notOpened`,
    // when given, is called instead of opening when the record could not be loaded (an id the catalogue lacks)
    // or there is nothing to load it with, so the opener can say so; never after the open was cancelled.
    void setAggregateFactory(std::shared_ptr<RoutedAggregateFactory> factory) { aggregateFactory_ = std::move(factory); }
    void openDepartmentForId(uint32_t id, const std::string& parentURL, std::function<void()> notOpened = {});
    void openArticleDetailForId(uint32_t id, const std::string& parentURL, std::function<void()> notOpened = {});
    // Releases every aggregate of a running open-by-id, after dropping its listener.
    void cancelAsynchronousOperations();
    // How many open-by-id loads are waiting.
    size_t pendingOpenCount() const { return pending_.size(); }

    // How the lists open a selected element: through navigateWithNavigator on the navigator, their URL paths
    // made into application URLs. The application installs it with ZDRTableViewDelegate::setNavigator.
    static std::shared_ptr<TableSelectionNavigator> tableSelectionNavigator(platform::URLNavigator& navigator);

    // The screen class that the URL's entry names and the class registry does not have; none when the URL
    // opens a class that is there, an object's method, or nothing at all.
    static std::optional<std::string> missingScreen(const platform::URLMap& map, const std::string& url);

private:
    void openAction(const std::string& url, platform::NavigatorQuery query, const std::string& parentURL);
    void openForId(std::shared_ptr<RoutedAggregate> aggregate, const std::string& parentURL, bool article,
                   std::function<void()> notOpened);

    platform::URLNavigator* navigator_;
    std::shared_ptr<RoutedAggregateFactory> aggregateFactory_;
    struct Pending {
        std::shared_ptr<RoutedAggregate> aggregate;
        std::string parentURL;
        bool article = false;
        std::function<void()> notOpened;
    };
    std::map<const RoutedAggregate*, Pending> pending_;
};
