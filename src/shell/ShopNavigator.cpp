/*
 * Maps the application's URLs to screens and opens departments, articles and stores through the
 * URL navigator. addToURLMap registers the table of screens; the open methods and
 * navigationForObject build matching URLs and put the objects themselves into the query.
 * Department URLs come back to the router, where viewControllerForDepartment picks a screen class
 * by the department's style. Opening by id first waits for the record: openForId keeps the request
 * in pending_ until the answer comes or cancelAsynchronousOperations drops it. The instance
 * methods that open screens or touch pending_ belong on the main thread.
 */
#include "shell/ShopNavigator.h"
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include "config/ZDRShopConfig.h"
#include "model/ModelServices.h"
#include "platform/ClassRegistry.h"
#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "shell/AggregateRoutes.h"
#include "shell/ZDRURL.h"
#include "toolkit/ZDRTableViewDelegate.h"

using platform::NavigatorQuery;
using platform::URLMapKind;
using platform::Value;

namespace {

// The navigator's transition number of the modal entries "with transition".
constexpr int kModalTransition = 2;

// The router's own target: the department patterns' method.
constexpr const char* kRouterTarget = "";

// One URL pattern and the screen behind it. A part in parentheses stands for an argument taken
// from the URL. className has three forms: a name is used as the screen class, an empty string
// means the router's own method, and nullptr means the class is chosen when addToURLMap runs. Null
// and empty must therefore not be swapped.
struct MapEntry {
    const char* path;
    URLMapKind kind;
    const char* className;  // kRouterTarget: the router's viewControllerForDepartment
};

// The screens of the system in the order they are registered. Entries 1 and 2 (tab bar, bar navigation) are
// resolved by name when the map is filled.
const MapEntry kEntries[] = {
    {"tabBar", URLMapKind::Modal, nullptr},
    {"shopNavBar", URLMapKind::Modal, nullptr},
    {"dummyRoot", URLMapKind::ModalWithTransition, "DummyRootViewController"},
    {"sync/(initWithType:)", URLMapKind::ModalWithTransition, "SyncViewController"},
    {"sync/fromBottom/(initWithType:)", URLMapKind::Modal, "SyncViewController"},
    {"sync/tab", URLMapKind::Shared, "SyncViewControllerTabPlaceholder"},
    {"shop", URLMapKind::Push, "ShopNavigationController"},
    {"promotion", URLMapKind::Push, "ShopNavigationController"},
    {"catalog/department/(viewControllerForDepartment:)", URLMapKind::Push, kRouterTarget},
    {"catalog/department/detail/page/(initModal:)", URLMapKind::ModalWithTransition, "PageViewController"},
    {"catalog/department", URLMapKind::Push, "DepartmentTableController"},
    {"catalog/articlepage/(initWithArticlesIds:)", URLMapKind::Push, "DepartmentTableController"},
    {"catalog/article/detail/stock", URLMapKind::Push, "ArticleStockViewController"},
    {"catalog/article/detail/(initWithArticle:)", URLMapKind::Push, "ArticleDetailViewController"},
    {"catalog/article/detail/page", URLMapKind::Push, "PageViewController"},
    {"catalog/article/detail/information", URLMapKind::Push, "PageViewController"},
    {"catalog/article/zoomify/(initWithCacheName:)", URLMapKind::ModalWithTransition, "ZoomifyViewController"},
    {"documents", URLMapKind::Push, "DocumentsViewController"},
    {"documents/pdf", URLMapKind::Push, "DocumentPdfViewController"},
    {"stores/top", URLMapKind::Push, "StoreLocatorViewController"},
    {"stores/store/page", URLMapKind::Push, "PageViewController"},
    {"suppliers", URLMapKind::Push, "SuppliersViewController"},
    {"search", URLMapKind::Push, "SearchViewController"},
    {"search/article/detail/(initWithArticle:)", URLMapKind::ModalWithTransition, "ArticleDetailViewController"},
    {"search/department/(viewControllerForDepartment:)", URLMapKind::ModalWithTransition, kRouterTarget},
    {"basket/detail", URLMapKind::Shared, "BasketViewController"},
    {"list/savetolist", URLMapKind::Modal, "BasketSaveListViewController"},
    {"favorites", URLMapKind::Push, "FavoriteListViewController"},
    {"image/detail", URLMapKind::ModalWithTransition, "ZDRImageViewController"},
    {"account/overview", URLMapKind::Push, "AccountController"},
    {"account/modify", URLMapKind::Push, "AccountModifyController"},
    {"account/list/(initWithAccountListMode:)", URLMapKind::Push, "AccountListController"},
    {"account/detail/(initWithMode:)", URLMapKind::Push, "AccountListDetailController"},
    {"account/renameList/(initWithShoppingList:)", URLMapKind::Modal, "AccountListNameController"},
    {"account/newList", URLMapKind::Modal, "AccountListNameController"},
    {"info/overview", URLMapKind::Push, "InfoViewController"},
    {"info/fromAccount", URLMapKind::Push, "InfoViewController"},
    {"info/terms", URLMapKind::Push, "TermsAndConditionsViewController"},
    {"checkout/chooserCell", URLMapKind::Push, "CheckoutChooserCellViewController"},
    {"checkout/dateCell", URLMapKind::Push, "CheckoutDateCellViewController"},
    {"info/deliverycost", URLMapKind::Push, "DeliveryCostViewController"},
    {"info/contact", URLMapKind::Push, "ContactViewController"},
    {"info/impressum", URLMapKind::Push, "ImpressumViewController"},
    {"info/impressumURL", URLMapKind::Push, "ImpressumURLViewController"},
    {"info/about", URLMapKind::Push, "AboutViewController"},
    {"info/lang", URLMapKind::Push, "LanguageViewController"},
    {"info/currency", URLMapKind::Push, "CurrencyViewController"},
    {"info/location/(initWithLocationId:)", URLMapKind::Push, "LocationViewController"},
    {"video", URLMapKind::Shared, "VideoSelectionViewController"},
    {"gallery", URLMapKind::Shared, "JsonPhotoViewController"},
    {"media", URLMapKind::Shared, "MediaGalleryViewController"},
    {"url", URLMapKind::Push, "URLDocumentViewController"},
};

// Null while there are no model services, so callers must check it before reading a switch.
std::shared_ptr<config::ZDRShopConfig> shopConfig() {
    auto services = ModelServices::shared();
    return services ? services->config() : nullptr;
}

// Prefers the custom class when it is registered. The generic name is returned unchecked, so a
// missing generic class only shows when the screen is created.
std::string firstAvailable(const char* custom, const char* generic) {
    return platform::ClassRegistry::shared().hasClass(custom) ? custom : generic;
}

}  // namespace

// A null navigator stands for the shared one. The navigator is held as a plain pointer and not
// owned, so one passed in must outlive the router or be replaced through setNavigator.
ShopNavigator::ShopNavigator(platform::URLNavigator* navigator)
    : navigator_(navigator ? navigator : &platform::URLNavigator::shared()),
      aggregateFactory_(std::make_shared<AggregateRoutes>()) {}

// Affects the screens opened from now on; entries already written to a URL map stay as they are.
void ShopNavigator::setNavigator(platform::URLNavigator* navigator) {
    SC_ASSERT_MAIN_THREAD();
    navigator_ = navigator ? navigator : &platform::URLNavigator::shared();
}

// Cancelling here keeps the listeners made in openForId, which capture a plain `this`, from being
// called on a destroyed router. Since the cancelling asserts the main thread, the last reference
// must be released there too.
ShopNavigator::~ShopNavigator() { cancelAsynchronousOperations(); }

namespace {
// The services the navigator hands every screen it makes, before the screen's initialiser runs.
void prepareScreen(platform::URLNavigator& navigator, platform::UIViewController& controller) {
    // The preparer is optional; without one the screen goes to its initialiser as created.
    if (const auto& preparer = navigator.controllerPreparer()) preparer(controller);
}

// One source for the whole process, kept in a function-local static so that it is constructed on
// first use, whatever the order in which other statics are initialised.
std::function<std::shared_ptr<ShopNavigator>()>& routerSource() {
    static std::function<std::shared_ptr<ShopNavigator>()> source;
    return source;
}
}  // namespace

void ShopNavigator::setRouterSource(std::function<std::shared_ptr<ShopNavigator>()> source) {
    routerSource() = std::move(source);
}

// The router that filled the map wins as long as it lives; after that the registered source is
// asked. The result is null when no source was set or the source has no router.
std::shared_ptr<ShopNavigator> ShopNavigator::currentRouter(const std::weak_ptr<ShopNavigator>& filledBy) {
    if (auto router = filledBy.lock()) return router;
    const auto& source = routerSource();
    return source ? source() : nullptr;
}

// Writes the whole table into the map, in table order. The router must already be owned by a
// shared_ptr: otherwise the weak pointer taken below is empty from the start, and department URLs
// depend entirely on the router source.
void ShopNavigator::addToURLMap(platform::URLMap& map) {
    SC_ASSERT_MAIN_THREAD();
    // The department patterns' target is the router. The map holds it weakly: a router let go (after a memory
    // warning) is replaced by the application's router of the moment, never kept alive by its entries.
    std::weak_ptr<ShopNavigator> weak = std::dynamic_pointer_cast<ShopNavigator>(weak_from_this().lock());
    for (const auto& entry : kEntries) {
        std::string path = entry.path;
        int transition = entry.kind == URLMapKind::ModalWithTransition ? kModalTransition : 0;
        std::string url = ZDRURL::URL(path);
        // The null test has to come first, because the tab bar and bar navigation entries carry a
        // null class name that must not be dereferenced.
        if (entry.className && *entry.className == '\0') {
            map.from(url, entry.kind,
                     [weak](const std::vector<std::string>& arguments, const NavigatorQuery& query)
                         -> std::shared_ptr<platform::UIViewController> {
                         auto router = currentRouter(weak);
                         if (!router) return nullptr;
                         // Passes on the text matched by the parentheses, for example "42" for
                         // "catalog/department/42"; the department itself travels in the query.
                         return router->viewControllerForDepartment(arguments.empty() ? std::string() : arguments[0], query);
                     },
                     transition);
            continue;
        }
        // Only two entries have a null name, so whatever is not "tabBar" is the bar navigation. A
        // further entry with a null name would silently get the bar navigation class unless this
        // choice is extended.
        std::string className = entry.className ? entry.className : path == "tabBar" ? tabBarClass() : navBarClass();
        // The account tab keeps its plain screen on the tablet: the tablet variant has no lists section, and
        // nothing else on the tablet leads to the user's orders, lists and data sheets.
        bool keepsPlainClass = path == "account/overview";
        map.from(url, entry.kind, keepsPlainClass ? className : deviceClassName(className), transition);
    }
}

size_t ShopNavigator::entryCount() { return std::size(kEntries); }

// Appends the device's class suffix and uses the result only if such a class is registered. With
// an empty suffix both names are equal and the plain class results either way, so callers need not
// ask which device they run on.
std::string ShopNavigator::deviceClassName(const std::string& className) {
    const std::string variant = className + platform::DeviceProfile::current().classSuffix();
    return platform::ClassRegistry::shared().hasClass(variant) ? variant : className;
}

std::string ShopNavigator::tabBarURLPath() { return ZDRURL::URL("tabBar"); }
std::string ShopNavigator::navBarURLPath() { return ZDRURL::URL("shopNavBar"); }
std::string ShopNavigator::shopTabURLPath() { return ZDRURL::URL("shop"); }
std::string ShopNavigator::storesTabURLPath() { return ZDRURL::URL("stores/top"); }
std::string ShopNavigator::searchTabURLPath() { return ZDRURL::URL("search"); }
std::string ShopNavigator::favoritesTabURLPath() { return ZDRURL::URL("favorites"); }
std::string ShopNavigator::suppliersTabURLPath() { return ZDRURL::URL("suppliers"); }
std::string ShopNavigator::basketTabURLPath() { return ZDRURL::URL("basket/detail"); }
std::string ShopNavigator::infoTabURLPath() { return ZDRURL::URL("info/overview"); }
std::string ShopNavigator::accountTabURLPath() { return ZDRURL::URL("account/overview"); }
std::string ShopNavigator::mediaTabURLPath() { return ZDRURL::URL("media"); }
std::string ShopNavigator::videoTabURLPath() { return ZDRURL::URL("video"); }
std::string ShopNavigator::galleryTabURLPath() { return ZDRURL::URL("gallery"); }
std::string ShopNavigator::dashboardTabURLPath() { return ZDRURL::URL("dashboard"); }
std::string ShopNavigator::syncTabURLPath() { return ZDRURL::URL("sync/tab"); }
std::string ShopNavigator::pdfTabURLPath() { return ZDRURL::URL("pdf"); }
std::string ShopNavigator::moreURLPath() { return ZDRURL::URL("more"); }
std::string ShopNavigator::anchorURLPath() { return ZDRURL::URL("anchor"); }
std::string ShopNavigator::storeInformationURL() { return ZDRURL::URL("stores/store/page"); }

std::string ShopNavigator::tabBarClass() { return firstAvailable("CustomTabBarController", "TabBarController"); }

std::string ShopNavigator::navBarClass() {
    return firstAvailable("CustomZDRConfiguredBarViewController", "ZDRConfiguredBarViewController");
}

// Finds the URL and query that show an object, or nothing when the object has no screen. The cases
// are tried in order and the first match wins. For departments and articles the query is passed on
// unchanged, so a caller that opens a department directly must already have put it under
// "department": viewControllerForDepartment reads it from there and not from the URL.
std::optional<ShopNavigator::Navigation> ShopNavigator::navigationForObject(const std::shared_ptr<platform::Object>& object,
                                                                            const NavigatorQuery& query) {
    // Model objects are read through their adapters; the queries carry the model objects again.
    auto routed = AggregateRoutes::routed(object);
    if (!routed) return std::nullopt;
    // Only the presence of the key counts, not its value. It moves departments and articles to the
    // "search/..." patterns, which open as modal screens instead of being pushed.
    bool fromScanner = query.count("fromScannerSearch") > 0;
    if (std::dynamic_pointer_cast<RoutedConfiguratorObject>(routed)) {
        NavigatorQuery copy = query;
        copy["configuratorObject"] = routedQueryValue(routed);
        return Navigation{ZDRURL::URL("configurator"), std::move(copy)};
    }
    if (auto department = std::dynamic_pointer_cast<RoutedDepartment>(routed)) {
        std::string path = (fromScanner ? "search/department/" : "catalog/department/") + department->identifier();
        return Navigation{ZDRURL::URL(path), query};
    }
    if (auto article = std::dynamic_pointer_cast<RoutedArticle>(routed)) {
        std::string path = (fromScanner ? "search/article/detail/" : "catalog/article/detail/") + article->identifier();
        return Navigation{ZDRURL::URL(path), query};
    }
    if (auto suggestion = std::dynamic_pointer_cast<RoutedSuggestion>(routed))
        return Navigation{ZDRURL::URL("catalog/article/detail/" + suggestion->identifier()), query};
    if (auto position = std::dynamic_pointer_cast<RoutedArticlePosition>(routed))
        return Navigation{ZDRURL::URL("catalog/article/detail/" + std::to_string(position->articleId())), query};
    if (auto teaser = std::dynamic_pointer_cast<RoutedDepartmentTeaser>(routed)) {
        auto department = teaser->aggregateDepartment();
        // A teaser whose department cannot be had leads nowhere, so the caller opens nothing.
        if (!department) return std::nullopt;
        auto config = shopConfig();
        bool showCase = config && config->getBoolean(config::kScopeCatalog, "showCase");
        NavigatorQuery copy = query;
        copy["department"] = routedQueryValue(department);
        // Style 2 asks for the showcase, for instance when "showCase" is on and the department has
        // no sub-departments. With the switch off, or with sub-departments, the value is 1, which
        // viewControllerForAggregateDepartment does not act on, so the record's own style decides.
        copy["departmentStyle"] = Value(showCase && !department->hasChildren() ? 2 : 1);
        // The second pass takes the department branch and builds the URL there, so the scanner
        // choice applies to teasers as well.
        return navigationForObject(department, copy);
    }
    if (auto teaser = std::dynamic_pointer_cast<RoutedTeaser>(routed)) {
        // An article id takes precedence over a URL. A teaser with neither falls through to the
        // empty result.
        if (auto articleId = teaser->articleId())
            return Navigation{ZDRURL::URL("catalog/article/detail/" + std::to_string(*articleId)), query};
        if (auto url = teaser->url()) {
            NavigatorQuery copy = query;
            copy["url"] = Value(*url);
            return Navigation{ZDRURL::URL("url"), std::move(copy)};
        }
    }
    return std::nullopt;
}

// Static and given its navigator, so it works without a router instance; RouterTableSelection
// relies on that. An object without a screen is ignored without notice to the caller.
void ShopNavigator::navigateWithNavigator(platform::URLNavigator& navigator, const std::shared_ptr<platform::Object>& object,
                                          const NavigatorQuery& query, bool animated) {
    auto navigation = navigationForObject(object, query);
    if (!navigation) return;
    navigator.openURLAction(platform::URLAction(navigation->url).applyQuery(navigation->query).applyAnimated(animated));
}

// Target of the two department patterns. The identifier from the URL is ignored: the department
// must come as an object under "department" in the query. If it is missing or of another kind and
// no "supplier" is given either, the result is null and no screen appears.
std::shared_ptr<platform::UIViewController> ShopNavigator::viewControllerForDepartment(const std::string&,
                                                                                       const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    auto it = query.find("department");
    std::shared_ptr<RoutedDepartment> department;
    if (it != query.end() && it->second.isObject())
        department = std::dynamic_pointer_cast<RoutedDepartment>(AggregateRoutes::routed(it->second.object()));
    // The suppliers screen names a supplier of one department, not the department: the department table makes
    // that department itself and shows it under the supplier's name.
    if (!department && query.count("supplier")) {
        auto& registry = platform::ClassRegistry::shared();
        auto controller = registry.createAs<platform::UIViewController>(registry.resolve("DepartmentTableController"));
        if (controller) {
            // The preparation must precede the initialiser, which may already use the services
            // handed over here.
            prepareScreen(navigator(), *controller);
            controller->initWithNavigatorSelector("initWithDepartment:query:", {}, query);
        }
        return controller;
    }
    return viewControllerForAggregateDepartment(department, query, false);
}

// Returns the screen class for the department's style, or an empty string when the record gives no
// style or the style has no screen. Whether the department is the root makes no difference here.
// For example, 0 gives the table, while 7 and -1 (a huge number once unsigned) both give the empty
// string.
std::string ShopNavigator::departmentClassForAggregate(const RoutedDepartment& department, bool) const {
    SC_ASSERT_MAIN_THREAD();
    auto style = department.style();
    if (!style) return {};
    // Compared unsigned: a negative style counts as beyond the known ones.
    switch (static_cast<uint64_t>(*style)) {
        case 0: return "DepartmentTableController";
        case 1: return firstAvailable("DepartmentControllerImpl", "DepartmentGridController");
        case 2: return "DepartmentShowcaseViewController";
        case 3:
            // Style 3 has no substitute screen: without the swipe class it counts as a style
            // without a screen.
            return platform::ClassRegistry::shared().hasClass("DepartmentSwipeViewController") ? "DepartmentSwipeViewController"
                                                                                                : "";
        case 4: return "DepartmentStretchViewController";
        default: return {};
    }
}

// Creates, prepares and initialises the screen for a department, in that order. Null means that
// there was no department, no screen for its style, or no such class; the last two are logged.
// Callers such as ShopNavigationController treat null as "not yet" or "nothing to show".
std::shared_ptr<platform::UIViewController> ShopNavigator::viewControllerForAggregateDepartment(
    const std::shared_ptr<RoutedDepartment>& department, const NavigatorQuery& query, bool isRootDepartment) {
    SC_ASSERT_MAIN_THREAD();
    if (!department) return nullptr;
    std::string className = departmentClassForAggregate(*department, isRootDepartment);
    // The opener asks for the showcase (the catalogue's "showCase" switch, for a department without
    // sub-departments): below the root the showcase is shown whatever the record's own style.
    if (auto style = query.find("departmentStyle");
        !isRootDepartment && style != query.end() && style->second.isNumber() && style->second.toInt() == 2)
        className = "DepartmentShowcaseViewController";
    // Tested after the showcase request above, so a department whose own style has no screen still
    // opens when the query asks for style 2.
    if (className.empty()) {
        SC_LOG_WNG("department " + department->identifier() + " has a style without a screen");
        return nullptr;
    }
    auto& registry = platform::ClassRegistry::shared();
    // A tablet variant that is not there gives way to the screen it varies.
    const std::string tabletSuffix = "IPad";
    if (!registry.hasClass(className) && className.size() > tabletSuffix.size() &&
        className.compare(className.size() - tabletSuffix.size(), tabletSuffix.size(), tabletSuffix) == 0 &&
        registry.hasClass(className.substr(0, className.size() - tabletSuffix.size()))) {
        SC_LOG_WNG("screen not available: " + className + ", showing " +
                   className.substr(0, className.size() - tabletSuffix.size()) + " instead");
        className.resize(className.size() - tabletSuffix.size());
    }
    auto controller = registry.createAs<platform::UIViewController>(className);
    if (!controller) {
        SC_LOG_ERR("screen not available: " + className + " (department " + department->identifier() + ")");
        return nullptr;
    }
    prepareScreen(navigator(), *controller);
    // The screen takes the aggregate from the query's "department".
    NavigatorQuery withDepartment = query;
    // Written into a copy of the query and replacing an existing "department", so the screen
    // receives exactly the department its class was chosen for.
    withDepartment["department"] = routedQueryValue(department);
    // The screen is returned even when it does not know this initialiser; the warning is then the
    // only trace.
    if (!controller->initWithNavigatorSelector("initWithDepartment:query:", {}, withDepartment))
        SC_LOG_WNG(className + " has no initialiser initWithDepartment:query:");
    return controller;
}

// The common way out of the open methods below. It uses the router's current navigator, so a
// setNavigator call takes effect from the next opening.
void ShopNavigator::openAction(const std::string& url, NavigatorQuery query, const std::string& parentURL) {
    SC_ASSERT_MAIN_THREAD();
    navigator_->openURLAction(platform::URLAction(url, true).applyQuery(std::move(query)).applyParentURL(parentURL));
}

// The identifier in the URL only serves to match the pattern; the department itself goes along in
// the query. The navigator then comes back through the map entry to viewControllerForDepartment,
// which reads it there.
void ShopNavigator::openDepartment(const std::shared_ptr<RoutedDepartment>& department, const std::string& parentURL) {
    SC_ASSERT_MAIN_THREAD();
    if (!department) return;
    openAction(ZDRURL::URL("catalog/department/" + department->identifier()),
               {{"department", routedQueryValue(department)}}, parentURL);
}

// Unlike openArticleDetailForId this needs the article at hand and does not wait for its record.
void ShopNavigator::openArticleDetail(const std::shared_ptr<RoutedArticle>& article, const std::string& parentURL) {
    SC_ASSERT_MAIN_THREAD();
    if (!article) return;
    openAction(ZDRURL::URL("catalog/article/detail/" + article->identifier()),
               {{"article", routedQueryValue(article)}}, parentURL);
}

void ShopNavigator::openArticleZoomifyImage(const std::shared_ptr<RoutedArticle>& article, const std::string& parentURL) {
    SC_ASSERT_MAIN_THREAD();
    if (!article) return;
    auto tiling = article->imageTilingURLs();
    // Without tiling URLs there is nothing to zoom into, so no screen opens. Otherwise the first
    // one becomes the base URL.
    if (tiling.empty()) return;
    // The cache name: the article id in lower-case hexadecimal, then "_0".
    unsigned long id = std::strtoul(article->identifier().c_str(), nullptr, 10);
    // Room to spare: a 64-bit id takes at most 16 hexadecimal digits, and "_0" with the
    // terminating zero adds 3. Article "1234" gives "4d2_0"; an identifier that does not start
    // with a number is read as 0 and gives "0_0".
    char name[32];
    std::snprintf(name, sizeof name, "%lx_%d", id, 0);
    openAction(ZDRURL::URL(std::string("catalog/article/zoomify/") + name), {{"zoomifyBaseURLString", Value(tiling.front())}},
               parentURL);
}

// The page pattern takes no argument from the URL, so article and page both travel in the query,
// as the plain objects they were given as.
void ShopNavigator::openArticleDetailPage(const std::shared_ptr<platform::Object>& article,
                                          const std::shared_ptr<platform::Object>& page, const std::string& parentURL) {
    SC_ASSERT_MAIN_THREAD();
    openAction(ZDRURL::URL("catalog/article/detail/page"), {{"article", Value(article)}, {"page", Value(page)}}, parentURL);
}

void ShopNavigator::openPhysicalStorePage(const std::shared_ptr<RoutedStore>& store, const std::string& parentURL) {
    SC_ASSERT_MAIN_THREAD();
    openAction(ZDRURL::URL("stores/store/page"), {{"store", Value(std::static_pointer_cast<platform::Object>(store))}},
               parentURL);
}

void ShopNavigator::openPhysicalStoreMap(const std::shared_ptr<RoutedStore>& store, const std::string& parentURL,
                                         bool bottomBarHidden) {
    SC_ASSERT_MAIN_THREAD();
    // The second "location" fills the argument of the pattern
    // "info/location/(initWithLocationId:)"; the place itself is in the query's dictionary.
    openAction(ZDRURL::URL("info/location/location"),
               {{"location", locationForStore(store)}, {"bottomBarHidden", Value(bottomBarHidden)}}, parentURL);
}

// Describes a store as a dictionary of plain values, so the map screen needs no store object.
// Without a store the coordinates are 0 and 0, and title and subtitle are left out instead of
// being empty.
Value ShopNavigator::locationForStore(const std::shared_ptr<RoutedStore>& store) {
    Value::Dictionary location{{"latitude", Value(store ? store->latitude() : 0.0)},
                               {"longitude", Value(store ? store->longitude() : 0.0)},
                               {"latitudeDelta", Value(0.004385)},
                               {"longitudeDelta", Value(0.004705)}};
    if (store) {
        location["title"] = Value(store->name());
        location["subtitle"] = Value(store->address());
    }
    return Value(std::move(location));
}

// Opens the department once its record is there, which may be after this call has returned.
// notOpened is called when there is no aggregate factory, no aggregate for the id, or the record
// could not be loaded; it may be empty. It is not called after a cancellation.
void ShopNavigator::openDepartmentForId(uint32_t id, const std::string& parentURL, std::function<void()> notOpened) {
    SC_ASSERT_MAIN_THREAD();
    if (!aggregateFactory_) {
        SC_LOG_WNG("no aggregates to open department " + std::to_string(id));
        if (notOpened) notOpened();
        return;
    }
    openForId(aggregateFactory_->departmentForId(id), parentURL, false, std::move(notOpened));
}

void ShopNavigator::openArticleDetailForId(uint32_t id, const std::string& parentURL, std::function<void()> notOpened) {
    SC_ASSERT_MAIN_THREAD();
    if (!aggregateFactory_) {
        SC_LOG_WNG("no aggregates to open article " + std::to_string(id));
        if (notOpened) notOpened();
        return;
    }
    // The flag must match the factory method used: openForId casts the aggregate to an article for
    // true and to a department for false, without checking the type.
    openForId(aggregateFactory_->articleForId(id), parentURL, true, std::move(notOpened));
}

// Registers the request, asks for the record and finishes in the listener. The aggregate is kept
// alive by its entry in pending_ and not by the listener, which captures only its address;
// capturing the shared pointer would let the aggregate hold itself through its own listener.
void ShopNavigator::openForId(std::shared_ptr<RoutedAggregate> aggregate, const std::string& parentURL, bool article,
                              std::function<void()> notOpened) {
    SC_ASSERT_MAIN_THREAD();
    if (!aggregate) {
        if (notOpened) notOpened();
        return;
    }
    const RoutedAggregate* key = aggregate.get();
    // Stored before requestRecord, so the listener finds its entry even if it is called at once.
    // The entry shares ownership of the aggregate, so its address stays a unique key for as long
    // as the entry exists. A repeated request for the same aggregate object replaces the entry.
    pending_[key] = Pending{aggregate, parentURL, article, std::move(notOpened)};
    // The listener is the router's: it opens the screen and releases the aggregate. The router cancels every
    // listener before it goes away, so `this` is alive whenever one is called.
    aggregate->requestRecord([this, key] {
        auto it = pending_.find(key);
        // No entry means that the request was cancelled or has already been answered.
        if (it == pending_.end()) return;
        // Moved out and erased before anything is opened or called back: either may start another
        // request or cancel all of them, which changes pending_ and would make the iterator
        // invalid. The local copy also keeps the aggregate alive to the end of the listener.
        Pending pending = std::move(it->second);
        pending_.erase(it);
        // The listener also runs when loading failed, so the record's presence decides between
        // opening the screen and reporting back.
        if (!pending.aggregate->isLoaded()) {
            SC_LOG_WNG(std::string(pending.article ? "article " : "department ") + pending.aggregate->identifier() +
                       " could not be loaded to open it");
            if (pending.notOpened) pending.notOpened();
            return;
        }
        if (pending.article)
            openArticleDetail(std::static_pointer_cast<RoutedArticle>(pending.aggregate), pending.parentURL);
        else
            openDepartment(std::static_pointer_cast<RoutedDepartment>(pending.aggregate), pending.parentURL);
    });
}

// Drops all requests that wait for a record; their screens do not open and their notOpened
// callbacks are not called. The map is emptied before the first cancellation, so a listener that
// still runs meanwhile finds no entry and returns, and the loop walks a local map that nobody else
// can change.
void ShopNavigator::cancelAsynchronousOperations() {
    SC_ASSERT_MAIN_THREAD();
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [key, entry] : pending) entry.aggregate->cancelRecordRequest();
}

namespace {

// Lets tables open the screen of a selected row through navigateWithNavigator without knowing the
// router. It keeps only a reference to the navigator, which must therefore outlive the object.
class RouterTableSelection : public TableSelectionNavigator {
public:
    explicit RouterTableSelection(platform::URLNavigator& navigator) : navigator_(navigator) {}
    void navigateToObject(const std::shared_ptr<platform::UIViewController>&, const DatasourceElementPtr& element,
                          const NavigatorQuery& query, bool animated) override {
        ShopNavigator::navigateWithNavigator(navigator_, element, query, animated);
    }
    // Takes a bare path such as "search" and completes it to a full URL, in the same way as the
    // table entries were registered.
    std::shared_ptr<platform::UIViewController> controllerForPath(const std::string& path) override {
        return navigator_.controllerForURL(ZDRURL::URL(path));
    }

private:
    platform::URLNavigator& navigator_;
};

}  // namespace

std::shared_ptr<TableSelectionNavigator> ShopNavigator::tableSelectionNavigator(platform::URLNavigator& navigator) {
    return std::make_shared<RouterTableSelection>(navigator);
}

// Names the class a URL needs but the registry lacks. An empty result does not prove that the URL
// opens something: it also stands for a URL without an entry and for entries with a factory, such
// as the department patterns, whose class is known only once the department is.
std::optional<std::string> ShopNavigator::missingScreen(const platform::URLMap& map, const std::string& url) {
    auto match = map.match(url);
    if (!match.entry || match.entry->factory || match.entry->className.empty()) return std::nullopt;
    if (platform::ClassRegistry::shared().hasClass(match.entry->className)) return std::nullopt;
    return match.entry->className;
}
