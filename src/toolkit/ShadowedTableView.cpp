/*
 * Maintains up to three gradient layers in step with the table on every layout pass. The origin
 * shadow is made once and follows the scroll offset; the other two live inside the cells of the
 * very first and very last row, and are dropped when that row leaves the screen. Each pass makes a
 * missing layer, moves it to the bottom of its host layer and then sets its frame, so the frame is
 * in the host's coordinates.
 */
#include "toolkit/ShadowedTableView.h"
#include "platform/ThreadChecker.h"

std::shared_ptr<platform::CAGradientLayer> ShadowedTableView::shadowAsInverse(bool inverse) const {
    SC_ASSERT_MAIN_THREAD();
    auto layer = platform::CAGradientLayer::layer();
    layer->setFrame(platform::CGRectMake(0, 0, frame().size.width, inverse ? 10 : 20));
    auto dark = platform::UIColor::colorWithWhite(0, inverse ? 0.25 : 0.5);
    auto background = backgroundColor() ? backgroundColor() : platform::UIColor::clearColor();
    auto light = background->colorWithAlphaComponent(0);
    if (inverse) layer->setColors({light, dark});
    else layer->setColors({dark, light});
    return layer;
}

void ShadowedTableView::placeLowest(const std::shared_ptr<platform::CAGradientLayer>& shadow, platform::CALayer& layer) {
    const auto& subs = layer.sublayers();
    // Already lowest: the layer tree stays untouched on repeated passes.
    if (!subs.empty() && subs.front() == shadow) return;
    // The row may now be shown by another cell, so the shadow first leaves the layer it was in.
    shadow->removeFromSuperlayer();
    layer.insertSublayerAtIndex(shadow, 0);
}

void ShadowedTableView::drop(std::shared_ptr<platform::CAGradientLayer>& shadow) {
    if (!shadow) return;
    shadow->removeFromSuperlayer();
    shadow.reset();
}

void ShadowedTableView::layoutSubviews() {
    platform::UITableView::layoutSubviews();

    if (!originShadow_) originShadow_ = shadowAsInverse(false);
    placeLowest(originShadow_, *layer());
    auto origin = originShadow_->frame();
    // The table's own layer scrolls with its content, so y is the content offset: scrolled by 300,
    // the shadow sits at 300, the visible top edge.
    originShadow_->setFrame(platform::CGRectMake(origin.origin.x, contentOffset().y, frame().size.width, origin.size.height));

    auto paths = indexPathsForVisibleRows();
    if (paths.empty()) {
        drop(topShadow_);
        drop(bottomShadow_);
        return;
    }
    const auto& first = paths.front();
    auto firstCell = first.section == 0 && first.row == 0 ? cellForRowAtIndexPath(first) : nullptr;
    if (firstCell) {
        if (!topShadow_) topShadow_ = shadowAsInverse(true);
        placeLowest(topShadow_, *firstCell->layer());
        auto f = topShadow_->frame();
        // The inverse shadow is 10 high, so at y -10 it ends exactly at the cell's top edge.
        topShadow_->setFrame(platform::CGRectMake(f.origin.x, -10, firstCell->frame().size.width, f.size.height));
    } else {
        drop(topShadow_);
    }
    const auto& last = paths.back();
    long lastSection = numberOfSections() - 1;
    // With two sections, the second of five rows, only section 1, row 4 passes. Testing
    // lastSection first keeps a table without sections from being asked for the rows of section
    // -1.
    bool isLast = last.section == lastSection && lastSection >= 0 && last.row == numberOfRowsInSection(lastSection) - 1;
    auto lastCell = isLast ? cellForRowAtIndexPath(last) : nullptr;
    if (lastCell) {
        if (!bottomShadow_) bottomShadow_ = shadowAsInverse(false);
        placeLowest(bottomShadow_, *lastCell->layer());
        auto f = bottomShadow_->frame();
        bottomShadow_->setFrame(platform::CGRectMake(f.origin.x, lastCell->frame().size.height,
                                                     lastCell->frame().size.width, f.size.height));
    } else {
        drop(bottomShadow_);
    }
}
