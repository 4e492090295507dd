#pragma once
#include <memory>
#include <optional>
#include <string>
#include "platform/ui/UITableView.h"
#include "config/ObservingDispatcher.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/CellConfigurationCache.h"
#include "toolkit/ZDRAsyncFetchedResultsController.h"

// Tells configured cell views whether an element is loaded enough to draw.
class ZDRConfiguredContainerViewDelegate {
public:
    virtual ~ZDRConfiguredContainerViewDelegate() = default;
    virtual bool shouldUpdateViews(const DatasourceElementPtr& element) const = 0;
    virtual bool isObjectNull(const DatasourceElementPtr& element) const = 0;
    virtual bool isObjectReadyToDraw(const DatasourceElementPtr& element) const = 0;
};

// The table data source over a fetched-results controller: counts and section titles from the controller, the
// cell of an element made from the element's view class name ("%@Cell", through the class-override lookup so
// that a customer's cell class replaces the generic one), and whether an element is ready to draw. The screens
// subclass it and answer cellForRowAtIndexPath, usually through cellForAsynchronousDatasourceElement.
//
// Cells are reused: a cell of the element's identifier that left the screen is taken from the table's queue
// before a new one is made, so a list keeps about as many cells as fit on the screen however far it scrolls,
// and the queue never holds more than those.
// Main thread only.
class ZDRTableViewDataSource : public platform::UITableViewDataSource, public ZDRConfiguredContainerViewDelegate {
public:
    explicit ZDRTableViewDataSource(std::shared_ptr<ZDRAsyncFetchedResultsController> controller);

    long numberOfSectionsInTableView(platform::UITableView& table) override;
    long numberOfRowsInSection(platform::UITableView& table, long section) override;
    // None here; every subclass answers it.
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const NSIndexPath& path) override;
    // The section's name when the controller is grouped.
    std::optional<std::string> titleForHeaderInSection(platform::UITableView& table, long section) override;

    virtual std::string cellClassNameForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const;
    virtual std::string cellIdentifierForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const;
    // The element's cell: one of its identifier from the table's reuse queue, else a new one of the named class,
    // else a plain cell reading the localised "expected_other_class" with the missing class name. An
    // AsyncTableViewCell gets the delegate and is bound to the element and its row.
    virtual std::shared_ptr<platform::UITableViewCell> cellForAsynchronousDatasourceElement(
        platform::UITableView& table, const DatasourceElementPtr& element, const NSIndexPath& path,
        const std::weak_ptr<AsyncTableViewCellDelegate>& delegate);

    bool shouldUpdateViews(const DatasourceElementPtr& element) const override;
    bool isObjectNull(const DatasourceElementPtr& element) const override;
    bool isObjectReadyToDraw(const DatasourceElementPtr& element) const override;

    virtual std::string cellConfigurationName() const { return "ArticlePositionCell"; }
    // The configuration named by cellConfigurationName, and any named one, built once and kept by name.
    std::shared_ptr<config::ZDRConfigurationContainer> cellConfiguration();
    std::shared_ptr<config::ZDRConfigurationContainer> cellConfigurationWithName(const std::string& name);
    // A new cell of the class named by the reuse identifier, or none when there is no such class.
    std::shared_ptr<platform::UITableViewCell> cellForConfig(const std::string& reuseIdentifier,
                                                             const std::weak_ptr<AsyncTableViewCellDelegate>& delegate) const;

    const std::shared_ptr<ZDRAsyncFetchedResultsController>& fetchedResultsController() const { return controller_; }
    // The binding of data objects to configured views, for subclasses; made with the data source.
    const std::shared_ptr<config::ObservingDispatcher>& dispatcher() const { return dispatcher_; }

private:
    std::shared_ptr<ZDRAsyncFetchedResultsController> controller_;
    std::shared_ptr<config::ObservingDispatcher> dispatcher_ = std::make_shared<config::ObservingDispatcher>();
    CellConfigurationCache cellConfigurations_;
};

// Element kinds and loaded records, as the data sources ask them.
namespace datasource {
// The element's class is `kind` or registered as derived from it.
bool isKindOf(const platform::Object& element, const std::string& kind);
// The element answers the key with a value (an unknown key counts as none).
bool hasLoaded(const platform::Object& element, std::string_view key);
}  // namespace datasource
