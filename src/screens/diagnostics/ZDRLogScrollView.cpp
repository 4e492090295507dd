/*
 * Brings log writes from the calling thread to the log view on the main thread, then settles the
 * scroll position. A write passes through onMain to the log view, which answers how far its top
 * offset moved, and adjustContent takes that answer. It then either schedules a scroll to the
 * bottom or shifts the offset by that distance. Changes of offset or layout report the visible
 * part to the log view again.
 */
#include "screens/diagnostics/ZDRLogScrollView.h"
#include <algorithm>
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"

using namespace platform;

ZDRLogScrollView::ZDRLogScrollView(const CGRect& frame) : UIScrollView(frame) {
    view_ = std::make_shared<ZDRLogView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    // The base setter is named outright: the override goes through onMain, which off the main
    // thread calls shared_from_this, and no shared pointer owns the view during construction.
    UIScrollView::setBackgroundColor(UIColor::whiteColor());
    addSubview(view_);
    setContentSize(view_->frame().size);
    showVisiblePart();
}

void ZDRLogScrollView::contentOffsetDidChange() {
    UIScrollView::contentOffsetDidChange();
    showVisiblePart();
}

void ZDRLogScrollView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    showVisiblePart();
}

void ZDRLogScrollView::showVisiblePart() {
    // The log view lies at the content's origin: the bounds (origin at the offset) are the part of it shown.
    if (view_) view_->setVisibleRect(bounds());
}

void ZDRLogScrollView::onMain(std::function<void(ZDRLogScrollView&)> change) {
    if (RunLoop::isMainThread()) {
        change(*this);
        return;
    }
    // A weak reference, so a waiting write does not keep the view alive. Getting it requires that
    // a shared_ptr owns this view.
    std::weak_ptr<ZDRLogScrollView> weak = std::static_pointer_cast<ZDRLogScrollView>(shared_from_this());
    MainLoop::post(weak, [change = std::move(change)](auto& self) { change(self); });
}

void ZDRLogScrollView::adjustContent(double moved) {
    double visible = bounds().size.height;
    // Measured with the old content size, before the new line counts. With content 500, visible
    // 200 and offset 260, 40 points remain and the view follows; at offset 200, 100 remain and it
    // does not.
    double fromBottom = contentSize().height - visible - contentOffset().y;
    setContentSize(view_->frame().size);
    if (fromBottom <= kFollowDistance) {
        std::weak_ptr<ZDRLogScrollView> weak = std::static_pointer_cast<ZDRLogScrollView>(shared_from_this());
        MainLoop::postDelayed(
            weak,
            [](ZDRLogScrollView& self) {
                // Worked out when the scroll runs, so lines written during the delay are included.
                // Content shorter than the view gives a negative value, which becomes 0 below.
                double bottom = self.contentSize().height - self.bounds().size.height;
                self.setContentOffset({0, std::max(0.0, bottom)}, true);
            },
            Clock::fromSeconds(kFollowDelay), this);
    } else if (view_->maxHeight() > 0 && view_->curY() > view_->maxHeight() && moved > 0) {
        // The entries are now drawn higher by moved, so the offset drops by as much: offset 120
        // and moved 20 give 100, with the same lines showing.
        setContentOffset({0, std::max(0.0, contentOffset().y - moved)}, false);
    }
}

void ZDRLogScrollView::log(const std::optional<std::string>& text) {
    onMain([text](ZDRLogScrollView& s) { s.adjustContent(s.view_->log(text)); });
}
void ZDRLogScrollView::log(const std::optional<std::string>& text, UIFontPtr font, UIColorPtr color) {
    onMain([=](ZDRLogScrollView& s) { s.adjustContent(s.view_->log(text, font, color)); });
}
void ZDRLogScrollView::logLeft(const std::optional<std::string>& text) {
    onMain([text](ZDRLogScrollView& s) { s.adjustContent(s.view_->logLeft(text)); });
}
void ZDRLogScrollView::logLeft(const std::optional<std::string>& text, UIFontPtr font, UIColorPtr color) {
    onMain([=](ZDRLogScrollView& s) { s.adjustContent(s.view_->logLeft(text, font, color)); });
}
void ZDRLogScrollView::logRight(const std::optional<std::string>& text) {
    onMain([text](ZDRLogScrollView& s) { s.adjustContent(s.view_->logRight(text)); });
}
void ZDRLogScrollView::logRight(const std::optional<std::string>& text, UIFontPtr font, UIColorPtr color) {
    onMain([=](ZDRLogScrollView& s) { s.adjustContent(s.view_->logRight(text, font, color)); });
}
void ZDRLogScrollView::logCenter(const std::optional<std::string>& text) {
    onMain([text](ZDRLogScrollView& s) { s.adjustContent(s.view_->logCenter(text)); });
}
void ZDRLogScrollView::logCenter(const std::optional<std::string>& text, UIFontPtr font, UIColorPtr color) {
    onMain([=](ZDRLogScrollView& s) { s.adjustContent(s.view_->logCenter(text, font, color)); });
}
void ZDRLogScrollView::removeLastLogs(long n) {
    // No adjustContent here: taking entries back leaves the log view's frame, and so the content
    // size, as it was.
    onMain([n](ZDRLogScrollView& s) { s.view_->removeLastLogs(n); });
}
void ZDRLogScrollView::moveX(double dx) {
    onMain([dx](ZDRLogScrollView& s) { s.view_->moveX(dx); });
}
void ZDRLogScrollView::moveY(double dy) {
    onMain([dy](ZDRLogScrollView& s) { s.adjustContent(s.view_->moveY(dy)); });
}
void ZDRLogScrollView::moveLeft() {
    onMain([](ZDRLogScrollView& s) { s.view_->moveLeft(); });
}
void ZDRLogScrollView::moveRight() {
    onMain([](ZDRLogScrollView& s) { s.view_->moveRight(); });
}

void ZDRLogScrollView::setBackgroundColor(UIColorPtr color) {
    onMain([color](ZDRLogScrollView& s) {
        s.UIScrollView::setBackgroundColor(color);
        if (s.view_) s.view_->setBackgroundColor(color);
    });
}
