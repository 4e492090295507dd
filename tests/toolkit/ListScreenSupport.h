/*
 * Supplies a list screen whose rows are simple cells that a test can label, illustrate and
 * inspect. The screen hands its fetched results controller to a data source, which looks up the
 * element for a path and has the base class provide a cell for it. The cell class is found by
 * name, so registerTestCell has to run before rows are shown. What a cell displays comes from two
 * static functions shared by all cells; a test that sets them must also clear them.
 */
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include "ListTestSupport.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/TableModelTableViewController.h"

namespace listtest {

// A list cell ("TestCell", the cell of elements whose view class is "Test"): a row-coloured background and a
// label with the element's key; counts its content updates.
class TestCell : public AsyncTableViewCell {
public:
    TestCell() : AsyncTableViewCell(platform::UITableViewCellStyle::Default, "TestCell") {
        label_ = std::make_shared<platform::UILabel>(platform::CGRectMake(12, 0, 280, 44));
        // The clear label lets the row colour painted by drawBackground show through.
        label_->setBackgroundColor(platform::UIColor::clearColor());
        contentView()->addSubview(label_);
        // With 6 points above and below, the 32 point icon is centred in the 44 point row.
        iconView_ = std::make_shared<platform::UIImageView>(platform::CGRectMake(8, 6, 32, 32));
        iconView_->setContentMode(platform::UIViewContentMode::ScaleAspectFit);
        contentView()->addSubview(iconView_);
    }
    void drawBackground(platform::CGContext& context, const platform::CGRect&, uint32_t row, bool highlighted) override {
        // Highlighting wins over the zebra pattern; otherwise row 0 is white, row 1 light grey,
        // row 2 white again.
        context.setFillColor(highlighted ? platform::UIColor::colorWithRed(0.8, 0.9, 1)
                                         : platform::UIColor::colorWithWhite(row % 2 ? 0.93 : 1.0));
        context.fillRect(contentView()->bounds());
    }
    void updateContentView(platform::UIView&) override {
        ++updates;
        auto e = object();
        label_->setText(e ? (text ? text(*e) : e->className() + " " + e->ident()->identifier()) : "");
        // Without an element or an icon function the image is null, and setting it anyway removes
        // the picture of a row the cell showed before.
        auto image = e && icon ? icon(*e) : nullptr;
        iconView_->setImage(image);
        // The icon ends at x 40, so a label beside it starts at 48 and ends at 308; without one it
        // spans 12 to 292.
        label_->setFrame(platform::CGRectMake(image ? 48 : 12, 0, image ? 260 : 280, 44));
    }
    // The bound element's id, or -1.
    long boundId() const {
        // The cast gives null both for an unbound cell and for an element of another type, so
        // either answers -1.
        auto e = std::dynamic_pointer_cast<TestElement>(object());
        return e ? long(e->id()) : -1;
    }
    std::atomic<int> updates{0};
    static inline std::function<std::string(const AsynchronousDatasourceElement&)> text;
    static inline std::function<platform::UIImagePtr(const AsynchronousDatasourceElement&)> icon;

private:
    std::shared_ptr<platform::UILabel> label_;
    std::shared_ptr<platform::UIImageView> iconView_;
};

inline void registerTestCell() {
    platform::ClassRegistry::shared().registerClass("TestCell", [] {
        return std::static_pointer_cast<platform::Object>(std::make_shared<TestCell>());
    }, "UITableViewCell");
}

// The data source of the test screens: a cell made from the element's view class for every row.
class ListDataSource : public ZDRTableViewDataSource {
public:
    using ZDRTableViewDataSource::ZDRTableViewDataSource;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const NSIndexPath& path) override {
        auto element = fetchedResultsController()->objectAtIndexPath(path);
        return cellForAsynchronousDatasourceElement(table, element, path, {});
    }
};

// A list screen over the test cells.
class ListScreen : public TableModelTableViewController {
public:
    explicit ListScreen(bool grouped = false) : grouped_(grouped) {}
    bool isGrouped() const override { return grouped_; }
    std::shared_ptr<ZDRTableViewDataSource> tableViewDataSource() override {
        // Each call makes a new data source, but all of them read the screen's one controller.
        return std::make_shared<ListDataSource>(fetchedResultsController());
    }

private:
    bool grouped_;
};

}  // namespace listtest
