#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UITableView.h"
#include "screens/info/StaticTableViewSection.h"
#include "toolkit/ScreenViewController.h"

// A short fixed table built once from sections of rows (the information menu, the about, contact and imprint
// pages): every row makes its own cell, may give its own height and reacts to its selection. The table reloads
// on every appearance, so rows that compute their content show fresh values. Inside a popover the screen takes
// the size of its content (320 wide, at least 140 high) unless the shop fixes the popover's size.
// Main thread only.
class StaticTableViewController : public ScreenViewController,
                                  public platform::UITableViewDataSource,
                                  public platform::UITableViewDelegate {
public:
    explicit StaticTableViewController(platform::UITableViewStyle style = platform::UITableViewStyle::Grouped,
                                       size_t capacity = 4);

    void addSection(std::shared_ptr<StaticTableViewSection> section);
    const std::vector<std::shared_ptr<StaticTableViewSection>>& sections() const { return sections_; }
    std::shared_ptr<StaticTableViewRow> rowAtIndexPath(const platform::NSIndexPath& path) const;
    // The configuration prefix of the screen's background.
    virtual std::string backgroundPrefix() const { return "staticTableView"; }
    const std::shared_ptr<platform::UITableView>& tableView() const { return table_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }

    long numberOfSectionsInTableView(platform::UITableView&) override { return long(sections_.size()); }
    long numberOfRowsInSection(platform::UITableView&, long section) override;
    std::optional<std::string> titleForHeaderInSection(platform::UITableView&, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void accessoryButtonTappedForRowWithIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;

    // The popover size for a content height (320 × max(height + 10, 140)).
    static platform::CGSize popoverSizeForContentHeight(double height);

private:
    platform::UITableViewStyle style_;
    std::vector<std::shared_ptr<StaticTableViewSection>> sections_;
    std::shared_ptr<platform::UITableView> table_;
};
