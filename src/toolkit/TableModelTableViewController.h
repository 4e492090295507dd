#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>
#include "platform/Subscription.h"
#include "toolkit/CellConfigurationCache.h"
#include "toolkit/TableModelViewController.h"
#include "toolkit/ZDRTableViewDataSource.h"
#include "toolkit/ZDRTableViewDelegate.h"

// A list screen with its table: the table view (a ShadowedTableView when the shop flag "useShadowedTableView"
// is set) bound to a data source and a delegate over the screen's results controller, the controller's change
// batches applied as table updates, and the visible cells redrawn when the login state or the currency changed.
//
// Applying a batch. The controller reports each change against its state at that moment, one after the other;
// a table update counts deletions in the rows before the update and insertions in the rows after it. The screen
// therefore follows the batch on a copy of the table's rows and, at the end of the batch, hands the table the
// deletions in the old rows and the insertions in the new ones, so that a batch of several removals from one
// section deletes the right rows. A batch that begins or ends while the screen is not visible (view not
// loaded, not in a window, table without superview) leaves the table alone and reloads it at the end; a batch
// fed off the main thread does the same through a reload posted to the main thread.
//
// The view: the themed background of backgroundPrefix() under the table; with the shop flag "backgroundIsDark"
// the table's scroll indicators are white.
//
// The keyboard. A screen's search results (keyboardCoveredTable) keep their last rows above the keyboard: while
// it shows, the part of that table it covers is the table's bottom inset, so the last hits can be scrolled into
// sight; taken again when a search answers, when the device turns (the keyboard shows anew) and when the screen
// comes back into sight; once the keyboard goes, the inset goes and the last row comes down to the table's
// bottom. The keyboard's place comes from its notifications, heard from the first appearance on, also while
// other screens show; only a screen in sight moves its results. Main thread only.
class TableModelTableViewController : public TableModelViewController {
public:
    explicit TableModelTableViewController(platform::UITableViewStyle style = platform::UITableViewStyle::Plain);
    ~TableModelTableViewController() override;

    const std::shared_ptr<platform::UITableView>& tableView();
    platform::UITableViewStyle tableViewStyle() const { return style_; }
    const std::shared_ptr<ZDRTableViewDataSource>& tableViewDataSoure();
    const std::shared_ptr<ZDRTableViewDelegate>& tableViewDelegateObject();

    // What a subclass overrides.
    virtual std::string backgroundPrefix() const { return "tableModel"; }
    virtual std::shared_ptr<ZDRTableViewDataSource> tableViewDataSource();
    virtual std::shared_ptr<ZDRTableViewDelegate> tableViewDelegate();
    // The table itself, made once on first use; the base then gives it its look, the data source and, when it
    // has no delegate yet, the delegate object. A subclass may answer a table of its own kind.
    virtual std::shared_ptr<platform::UITableView> makeTableView();
    virtual std::string cellConfigurationName() const { return "ArticlePositionCell"; }
    // The configuration named by cellConfigurationName, and any named one: built once from the shop
    // configuration and kept by name for the screen's life.
    std::shared_ptr<config::ZDRConfigurationContainer> cellConfiguration();
    std::shared_ptr<config::ZDRConfigurationContainer> cellConfigurationWithName(const std::string& name);
    // A new cell of the class named by the reuse identifier (through the class-override lookup), none when there
    // is no such class.
    std::shared_ptr<platform::UITableViewCell> cellForConfig(const std::string& reuseIdentifier,
                                                             const std::weak_ptr<AsyncTableViewCellDelegate>& delegate) {
        return tableViewDataSoure()->cellForConfig(reuseIdentifier, delegate);
    }
    void rowUpdated(const NSIndexPath& path) override;
    void refresh() override;

    // True, and remembered, when the local user's currency index (of the installed ModelServices; 0 without a
    // user) differs from the one the cells show; so a first appearance with index 0 redraws nothing.
    bool shouldReloadTable();

    // The results controller's messages.
    void controllerWillChangeContent(ZDRAsyncFetchedResultsController&) override;
    void controllerDidChangeSection(ZDRAsyncFetchedResultsController&, const std::shared_ptr<Section>& section, long index,
                                    int type) override;
    void controllerDidChangeObject(ZDRAsyncFetchedResultsController&, const DatasourceElementPtr& element,
                                   const std::optional<NSIndexPath>& oldPath, int type,
                                   const std::optional<NSIndexPath>& newPath) override;
    void controllerDidChangeContent(ZDRAsyncFetchedResultsController&, int type) override;

    void loadView() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // The search answered: the results table comes into sight with the first text typed, after the keyboard came
    // up, so it makes room for the keyboard now.
    void searchFinished() override;
    void searchResultsUpdated() override;
    void keyboardDidShow() { keepResultsAboveKeyboard(); }
    void keyboardDidHide();

    // The view is loaded, in a window, and the table has a superview.
    bool isTableVisible() const;

protected:
    // The table the keyboard may cover: the search results of a screen that searches (none otherwise).
    virtual std::shared_ptr<platform::UITableView> keyboardCoveredTable();
    // While the keyboard shows: the part of keyboardCoveredTable it covers becomes the table's bottom inset.
    void keepResultsAboveKeyboard();

private:
    // The table's rows followed through a batch: each row either one the table has (its old path) or new.
    struct RowToken {
        long oldRow = -1;  // -1: inserted in this batch
    };
    struct SectionToken {
        long oldSection = -1;  // -1: inserted in this batch
        std::vector<RowToken> rows;
    };
    struct Batch {
        std::vector<SectionToken> sections;
        std::set<long> deletedSections;
        std::set<NSIndexPath> deletedRows;
    };
    void insertRow(const NSIndexPath& path);
    void deleteRow(const NSIndexPath& path);
    void applyBatch(int type);
    void reloadAfterBatch();
    // The table's row counts now, section by section.
    std::vector<long> tableRowCounts() const;
    // The counts the batch leaves the table with.
    std::vector<long> batchRowCounts() const;

    platform::UITableViewStyle style_;
    std::shared_ptr<platform::UITableView> tableView_;
    std::shared_ptr<ZDRTableViewDataSource> dataSource_;
    std::shared_ptr<ZDRTableViewDelegate> delegate_;
    CellConfigurationCache cellConfigurations_;
    uint32_t currencyIndex_ = 0;
    int batchDepth_ = 0;
    bool batchApplies_ = false;
    bool batchBroken_ = false;
    Batch batch_;
    platform::Subscription keyboardShown_, keyboardHidden_;
    // Where the keyboard is while it shows (screen coordinates, from its notifications); none while hidden.
    std::optional<platform::CGRect> keyboardFrame_;
};
