#pragma once
// A screen's picture read as a person reads it. The texts are measured with the fonts' own metrics, as the
// application draws them: the fixed test metric gives capitals, digits and narrow letters other widths than the
// fonts have, so a label sized under it can show its text cut in the application while its picture looks whole.
// A picture is taken once what it shows has come: rows drawn whole, with their icons, and nothing moving.
#include <gtest/gtest.h>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include "model/AggregateDepartment.h"
#include "model/AggregatePosition.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/ResourceAccessImpl.h"
#include "platform/RunLoop.h"
#include "platform/ui/CAAnimation.h"
#include "platform/ui/Driver.h"
#include "platform/ui/FitCheck.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIImageDecodeQueue.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "screens/catalog/CustomDepartmentCell.h"
#include "screens/common/CustomArticleCell.h"
#include "screens/common/ListCellAggregate.h"
#include "toolkit/TableModelTableViewController.h"

namespace screenstest {

// Texts are measured with the fonts' metrics from here on (the fixture's fixed metric comes back after the test).
inline void useFontMetrics() { platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango()); }

// Fails, naming the picture, for every text of the window that is cut or clipped where it is drawn, and for every
// text of the key window drawn in the colour of its ground (the driver's "expect legible").
// The texts whose misfit is a known fault of a screen awaiting its mend (the journeys' list) are passed over.
inline void expectReadable(const platform::UIView& window, const std::string& picture) {
    auto known = platform::knownUnfittedTexts(std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/app/known-unfitted.txt");
    EXPECT_TRUE(known) << "the known unfitted texts cannot be read";
    for (const auto& cut : platform::unfittedTexts(window))
        if (!known || !platform::namesKnownUnfitted(cut, *known)) ADD_FAILURE() << picture << ": " << cut;
    std::istringstream script("expect legible\n");
    std::ostringstream out, err;
    platform::Driver driver(out, err);
    EXPECT_EQ(driver.run(script, picture), 0) << err.str() << out.str();
}

// Whether no view of the tree is animated (a row sliding away, a menu coming in): a picture taken then shows the
// screen at rest, as the driver's screenshot waits for it to be.
inline bool isStill(const platform::UIView& view) {
    if (!platform::CALayerAnimations::keys(*view.layer()).empty()) return false;
    for (const auto& sub : view.subviews())
        if (!isStill(*sub)) return false;
    return true;
}

// What a drawn row of the lists still waits for before it is whole, empty once it is: its record (article or
// department), an article's price, and the icon where the record has one. A row asks for its icon only once it
// has drawn its record, so the counts of pictures under way are zero before then too: an icon drawn is what
// cannot be seen too early. Rows of other kinds wait for nothing.
inline std::string rowWaitsFor(platform::UITableViewCell& cell) {
    if (auto row = dynamic_cast<CustomArticleCell*>(&cell)) {
        auto aggregate = row->aggregate();
        auto article = aggregate ? listcell::article(*aggregate) : nullptr;
        // A row whose article the catalogue no longer holds is whole once it says so.
        if (!article) return aggregate && listcell::articleIsGone(*aggregate) ? std::string() : "a row's article";
        if (!listcell::price(*aggregate)) return "the price of \"" + article->name() + "\"";
        if (article->iconId() && !CustomTableViewCell::shownIconOf(cell)) return "the icon of \"" + article->name() + "\"";
    } else if (auto row = dynamic_cast<CustomDepartmentCell*>(&cell)) {
        auto aggregate = std::dynamic_pointer_cast<AggregateDepartment>(row->object());
        auto department = aggregate ? aggregate->department() : nullptr;
        if (!department) return "a row's department";
        if (department->iconId() && !CustomTableViewCell::shownIconOf(cell)) return "the icon of \"" + department->name() + "\"";
    }
    return {};
}

// Waits until the rows in sight of the table are drawn whole, no picture is still being read or decoded, and
// nothing in the key window moves; until that many rows are in sight, or with none given at least one. Each
// check runs after an update pass, so what a pass draws and asks for is counted before the counts are read.
// Fails naming what it still waited for.
inline ::testing::AssertionResult rowsInSightDrawn(platform::UITableView& table, std::optional<size_t> rows = std::nullopt) {
    std::string missing;
    bool drawn = platform::RunLoop::runUntil([&] {
        platform::UIView::runUpdatePass();
        auto cells = table.visibleCells();
        if (rows ? cells.size() != *rows : cells.empty()) {
            missing = std::to_string(cells.size()) + " of " + (rows ? std::to_string(*rows) : std::string("some")) +
                      " rows in sight";
            return false;
        }
        for (const auto& cell : cells)
            if (missing = rowWaitsFor(*cell); !missing.empty()) return false;
        if (ResourceAccessImpl::picturesBeingRead() || platform::UIImageDecodeQueue::pending()) {
            missing = "pictures under way";
            return false;
        }
        if (auto window = platform::UIWindow::keyWindow(); window && !isStill(*window)) {
            missing = "the window at rest";
            return false;
        }
        return true;
    }, std::chrono::seconds(20));
    if (drawn) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still waiting for " << missing;
}

// Waits until every row of the list is in sight with its records in and drawn whole, as above.
inline ::testing::AssertionResult rowsDrawn(TableModelTableViewController& list) {
    std::string missing;
    bool arrived = platform::RunLoop::runUntil([&] {
        const auto& objects = list.fetchedResultsController()->objects();
        missing = "rows";
        if (objects.empty()) return false;
        missing = "the rows' articles and prices";
        for (const auto& element : objects)
            if (auto row = std::dynamic_pointer_cast<AggregatePosition>(element); row && (!row->article() || !row->price()))
                return false;
        return true;
    }, std::chrono::seconds(20));
    if (!arrived)
        return ::testing::AssertionFailure() << "still waiting for " << missing << " (the view " << (list.isViewLoaded() ? "loaded, " : "not loaded, ")
                                             << "appearance " << int(list.appearanceState()) << ")";
    return rowsInSightDrawn(*list.tableView(), list.fetchedResultsController()->objects().size());
}

}  // namespace screenstest
