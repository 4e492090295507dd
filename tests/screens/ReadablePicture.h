#pragma once
// A screen's picture read as a person reads it. The texts are measured with the fonts' own metrics, as the
// application draws them: the fixed test metric gives capitals, digits and narrow letters other widths than the
// fonts have, so a label sized under it can show its text cut in the application while its picture looks whole.
#include <gtest/gtest.h>
#include <chrono>
#include <sstream>
#include <string>
#include "model/AggregatePosition.h"
#include "model/RArticle.h"
#include "model/ResourceAccessImpl.h"
#include "platform/RunLoop.h"
#include "platform/ui/CAAnimation.h"
#include "platform/ui/Driver.h"
#include "platform/ui/FitCheck.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIImageDecodeQueue.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/CustomArticleCell.h"
#include "screens/common/ListCellAggregate.h"
#include "toolkit/TableModelTableViewController.h"

namespace screenstest {

// Texts are measured with the fonts' metrics from here on (the fixture's fixed metric comes back after the test).
inline void useFontMetrics() { platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango()); }

// Fails, naming the picture, for every text of the window that is cut or clipped where it is drawn, and for every
// text of the key window drawn in the colour of its ground (the driver's "expect legible").
inline void expectReadable(const platform::UIView& window, const std::string& picture) {
    for (const auto& cut : platform::unfittedTexts(window)) ADD_FAILURE() << picture << ": " << cut;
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

// Waits until every row of the list is in sight and drawn whole: the row's article and price in, and its icon
// drawn where its article has one; until no picture is still being read or decoded, and nothing in the key
// window moves. A row asks for its
// icon only once it has drawn its article, so the counts of pictures under way are zero before then too: an
// icon drawn is what cannot be seen too early. Fails naming what it still waited for.
inline ::testing::AssertionResult rowsDrawn(TableModelTableViewController& list) {
    using platform::RunLoop;
    std::string missing;
    bool drawn = RunLoop::runUntil([&] {
        const auto& objects = list.fetchedResultsController()->objects();
        for (const auto& element : objects)
            if (auto row = std::dynamic_pointer_cast<AggregatePosition>(element); row && (!row->article() || !row->price())) {
                missing = "a row's article or price";
                return false;
            }
        auto cells = list.tableView()->visibleCells();
        if (objects.empty() || cells.size() != objects.size()) {
            missing = std::to_string(cells.size()) + " of " + std::to_string(objects.size()) + " rows in sight";
            return false;
        }
        for (const auto& cell : cells) {
            auto row = std::dynamic_pointer_cast<CustomArticleCell>(cell);
            if (!row) continue;
            auto article = row->aggregate() ? listcell::article(*row->aggregate()) : nullptr;
            if (!article) {
                missing = "a row bound to its article";
                return false;
            }
            if (article->iconId() && !CustomTableViewCell::shownIconOf(*cell)) {
                missing = "the icon of \"" + article->name() + "\"";
                return false;
            }
        }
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

}  // namespace screenstest
