/*
 * Feeds a table from a fetched-results controller and finds the cell of an element by name. The
 * element's view class name leads to a cell class name, which is also the default reuse
 * identifier; the table's queue is tried first, then the class registry, and a plain cell with a
 * message is the last resort. Separate checks tell configured views and the row heights whether an
 * element has the records it needs, asking for them by key.
 */
#include "toolkit/ZDRTableViewDataSource.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ClassRegistry.h"
#include "platform/Log.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/services/ServicesOf.h"
#include "platform/ThreadChecker.h"

namespace datasource {

// Kinds are compared by class name. The exact name matches without a registry entry; a derived
// class counts only if the registry knows the relation.
bool isKindOf(const platform::Object& element, const std::string& kind) {
    auto name = element.className();
    return name == kind || platform::ClassRegistry::shared().isSubclass(name, kind);
}

bool hasLoaded(const platform::Object& element, std::string_view key) {
    try {
        return !element.valueForKey(key).isNone();
    } catch (const std::exception& e) {
        // Elements of different classes answer different keys, so an unknown key just means "not
        // loaded". Any other exception is a real failure and goes on to the caller.
        if (platform::Object::isUnknownKey(e)) return false;
        throw;
    }
}

}  // namespace datasource

ZDRTableViewDataSource::ZDRTableViewDataSource(std::shared_ptr<ZDRAsyncFetchedResultsController> controller)
    : controller_(std::move(controller)) {}

long ZDRTableViewDataSource::numberOfSectionsInTableView(platform::UITableView&) {
    return controller_ ? controller_->numberOfSections() : 0;
}

long ZDRTableViewDataSource::numberOfRowsInSection(platform::UITableView&, long section) {
    // A section outside the controller's range counts as empty, so the controller is never asked
    // for it.
    if (!controller_ || section < 0 || section >= controller_->numberOfSections()) return 0;
    return controller_->numberOfRowsInSection(section);
}

std::shared_ptr<platform::UITableViewCell> ZDRTableViewDataSource::cellForRowAtIndexPath(platform::UITableView&,
                                                                                         const NSIndexPath&) {
    return nullptr;
}

std::optional<std::string> ZDRTableViewDataSource::titleForHeaderInSection(platform::UITableView&, long section) {
    // No title for an ungrouped list also means no header view, as the table delegate builds its
    // header from this answer.
    if (!controller_ || !controller_->isGrouped()) return std::nullopt;
    if (section < 0 || section >= controller_->numberOfSections()) return std::nullopt;
    return controller_->sectionNameForIndex(section);
}

std::string ZDRTableViewDataSource::cellClassNameForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const {
    SC_ASSERT_MAIN_THREAD();
    // A view class name of "Foo" gives "FooCell". The element must not be null.
    return element->viewClassName() + "Cell";
}

// Cells with the same identifier are handed out interchangeably, so an override must not give one
// identifier to elements that need different cell classes.
std::string ZDRTableViewDataSource::cellIdentifierForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const {
    SC_ASSERT_MAIN_THREAD();
    return cellClassNameForAsynchronousDatasourceElement(element);
}

std::shared_ptr<platform::UITableViewCell> ZDRTableViewDataSource::cellForAsynchronousDatasourceElement(
    platform::UITableView& table, const DatasourceElementPtr& element, const NSIndexPath& path,
    const std::weak_ptr<AsyncTableViewCellDelegate>& delegate) {
    SC_ASSERT_MAIN_THREAD();
    std::string className = cellClassNameForAsynchronousDatasourceElement(element);
    std::shared_ptr<platform::UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(
        cellIdentifierForAsynchronousDatasourceElement(element));
    // A cell from the queue may still hold the delegate of its earlier use. A new cell gets its
    // delegate in cellForConfig.
    if (auto async = std::dynamic_pointer_cast<AsyncTableViewCell>(cell)) async->setDelegate(delegate);
    if (!cell) {
        cell = cellForConfig(className, delegate);
        // Services are offered only to a newly made cell, not again on reuse.
        if (auto async = std::dynamic_pointer_cast<AsyncTableViewCell>(cell)) async->offerServices(servicesNear(table));
    }
    if (!cell) {
        // The table needs a cell for every row it shows, so a class that cannot be made yields a
        // readable message instead of null.
        cell = std::make_shared<platform::UITableViewCell>();
        std::string format = ZDRLocalization::sharedLocalization().localizedStringForKey("expected_other_class");
        cell->textLabel()->setText(formatWithObjects(format, {className}));
        return cell;
    }
    // Binding comes last, when the delegate and the services are already in place. It happens on
    // reuse too, or the cell would go on showing its former element.
    if (auto async = std::dynamic_pointer_cast<AsyncTableViewCell>(cell)) async->setAggregateObject(element, uint32_t(path.row));
    return cell;
}

std::shared_ptr<platform::UITableViewCell> ZDRTableViewDataSource::cellForConfig(
    const std::string& reuseIdentifier, const std::weak_ptr<AsyncTableViewCellDelegate>& delegate) const {
    SC_ASSERT_MAIN_THREAD();
    auto& registry = platform::ClassRegistry::shared();
    // An unknown class is an ordinary outcome and returns null without a log entry; only a class
    // that exists but is no table cell is logged below.
    if (registry.resolve(reuseIdentifier).empty()) return nullptr;
    // The registry may make an overriding class instead of the named one, so the cast tests the
    // object actually made.
    auto cell = std::dynamic_pointer_cast<platform::UITableViewCell>(registry.createOverridden(reuseIdentifier));
    if (!cell) {
        platform::log::write(platform::LogLevel::Warning, "ZDRTableViewDataSource: class " + reuseIdentifier + " is no table cell");
        return nullptr;
    }
    if (auto async = std::dynamic_pointer_cast<AsyncTableViewCell>(cell)) async->setDelegate(delegate);
    return cell;
}

std::shared_ptr<config::ZDRConfigurationContainer> ZDRTableViewDataSource::cellConfiguration() {
    SC_ASSERT_MAIN_THREAD();
    // A subclass picks another configuration by overriding cellConfigurationName.
    return cellConfigurationWithName(cellConfigurationName());
}

std::shared_ptr<config::ZDRConfigurationContainer> ZDRTableViewDataSource::cellConfigurationWithName(const std::string& name) {
    SC_ASSERT_MAIN_THREAD();
    return cellConfigurations_.configurationWithName(name);
}

// A configurator needs no record; the other kinds listed wait for all of theirs. An article with
// its article and price but no stock yet gives false, and so does an element of an unlisted kind.
bool ZDRTableViewDataSource::shouldUpdateViews(const DatasourceElementPtr& element) const {
    using datasource::hasLoaded;
    using datasource::isKindOf;
    if (!element) return false;
    if (isKindOf(*element, "AggregateConfigurator")) return true;
    if (isKindOf(*element, "AggregateDepartment")) return hasLoaded(*element, "department");
    if (isKindOf(*element, "AggregateArticle"))
        return hasLoaded(*element, "article") && hasLoaded(*element, "price") && hasLoaded(*element, "stock");
    if (isKindOf(*element, "AggregateTeaser")) return hasLoaded(*element, "image");
    if (isKindOf(*element, "AggregateArticlePosition")) return hasLoaded(*element, "stock") && hasLoaded(*element, "price");
    return false;
}

bool ZDRTableViewDataSource::isObjectNull(const DatasourceElementPtr& element) const {
    return !element || element->isObjectNull();
}

bool ZDRTableViewDataSource::isObjectReadyToDraw(const DatasourceElementPtr& element) const {
    // False in just one case: the element exists, reports itself null and has status 3. Its row
    // then collapses to height 0 in the table delegate. The middle test keeps status() from being
    // called on a null pointer.
    return !(isObjectNull(element) && element && element->status() == 3);
}
