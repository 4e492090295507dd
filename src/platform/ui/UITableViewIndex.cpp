/*
 * Draws a column of titles centred in a strip and turns touches on it into title indexes for a
 * handler. titlesTop places the column for both drawing and hit testing, so the two agree. A touch
 * turns on the dark backing and goes through touchAt, which calls the handler only when the index
 * differs from last_.
 */
#include "platform/ui/UITableViewIndex.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/CGContext.h"
#include "platform/ui/UIFont.h"
#include "platform/ThreadChecker.h"

namespace platform {

UITableViewIndex::UITableViewIndex() : UIView(CGRectZero) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
}

void UITableViewIndex::setTitles(std::vector<std::string> titles) {
    SC_ASSERT_MAIN_THREAD();
    if (titles == titles_) return;
    titles_ = std::move(titles);
    setNeedsDisplay();
}

double UITableViewIndex::titlesTop() const {
    CGRect b = bounds();
    // A column taller than the strip starts at the strip's top and runs past its bottom. In 300
    // points, 10 titles start at (300 - 160) / 2 = 70 and 30 titles start at 0.
    return std::round(b.origin.y + std::max(0.0, (b.size.height - kTitleHeight * double(titles_.size())) / 2));
}

CGRect UITableViewIndex::rectForTitleAtIndex(long index) const {
    SC_ASSERT_MAIN_THREAD();
    if (index < 0 || size_t(index) >= titles_.size()) return CGRectZero;
    CGRect b = bounds();
    return CGRectMake(b.origin.x, titlesTop() + kTitleHeight * double(index), b.size.width, kTitleHeight);
}

long UITableViewIndex::indexForPoint(CGPoint point) const {
    SC_ASSERT_MAIN_THREAD();
    if (titles_.empty()) return -1;
    // With the column's top at 70, y 100 gives floor(1.875) = 1, while y 60 gives -1, which the
    // clamp turns into the first title.
    long index = long(std::floor((point.y - titlesTop()) / kTitleHeight));
    return std::clamp(index, 0L, long(titles_.size()) - 1);
}

void UITableViewIndex::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c || titles_.empty()) return;
    if (tracking_) {
        c->setFillColor(UIColor::colorWithWhite(0, 0.2));
        c->beginPath();
        CGRect b = CGRectInset(bounds(), 3, 2);
        c->addRect(b);
        c->fillPath();
    }
    auto font = UIFont::boldSystemFontOfSize(11);
    c->setFillColor(UIColor::colorWithRed(0.35, 0.4, 0.5));
    for (size_t i = 0; i < titles_.size(); ++i) {
        CGRect r = rectForTitleAtIndex(long(i));
        r.origin.y += std::round((kTitleHeight - font->lineHeight()) / 2);
        c->drawText(titles_[i], r, font, NSLineBreakMode::Clip, NSTextAlignment::Center);
    }
}

void UITableViewIndex::setTracking(bool tracking) {
    if (tracking == tracking_) return;
    tracking_ = tracking;
    setNeedsDisplay();
}

void UITableViewIndex::touchAt(const UITouchSet& touches) {
    if (touches.empty()) return;
    long index = indexForPoint(touches.front()->locationInView(this));
    if (index < 0 || index == last_) return;
    last_ = index;
    if (handler_) handler_(index);
}

void UITableViewIndex::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    // Forgetting the last index lets a new touch on the same title call the handler again.
    last_ = -1;
    setTracking(true);
    touchAt(touches);
}

void UITableViewIndex::touchesMoved(const UITouchSet& touches, const UIEvent*) { touchAt(touches); }

void UITableViewIndex::touchesEnded(const UITouchSet&, const UIEvent*) {
    setTracking(false);
    last_ = -1;
}

void UITableViewIndex::touchesCancelled(const UITouchSet&, const UIEvent*) {
    setTracking(false);
    last_ = -1;
}

}  // namespace platform
