#pragma once
#include <memory>
#include <optional>
#include <vector>
#include "platform/ui/UITableView.h"
#include "screens/info/PhysicalStoreDatasource.h"
#include "screens/info/StoreListRow.h"
#include "toolkit/ScreenViewController.h"

// A plain table of the shop's stores that have a usable location: name and address, in the order the store
// source delivers them. Listens to the application's store source from when its view loads until the screen
// goes away (the handle is a member); a row opens its store's page. Nothing opens it by URL; a screen that wants
// it makes it. Main thread.
class StoreListViewController : public ScreenViewController,
                                public platform::UITableViewDataSource,
                                public platform::UITableViewDelegate,
                                public PhysicalStoreDatasourceListener {
public:
    StoreListViewController() = default;
    // The source to listen to; the application's when none is set before the view loads.
    void setDatasource(std::shared_ptr<PhysicalStoreDatasource> source) { source_ = std::move(source); }

    void loadView() override;
    void viewDidLoad() override;

    void physicalStoresDidBecomeAvailable(const RecordsById<RPhysicalStore>& stores) override;
    void physicalStoresDidBecomeUnavailable() override;

    long numberOfRowsInSection(platform::UITableView&, long) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    // Opens the store's page.
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;

    const std::optional<std::vector<StoreListRow>>& sortedRows() const { return rows_; }
    const std::shared_ptr<platform::UITableView>& tableView() const { return table_; }
    std::string className() const override { return "StoreListViewController"; }

private:
    std::shared_ptr<PhysicalStoreDatasource> source_;
    std::shared_ptr<platform::UITableView> table_;
    std::optional<std::vector<StoreListRow>> rows_;
    platform::Subscription listening_;
};
