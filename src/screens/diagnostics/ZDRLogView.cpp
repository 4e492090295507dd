/*
 * Stores written texts as positioned entries and draws those near the visible part. A write places
 * its entry by the pen, moves the pen, fits the frame and asks for a redraw; drawing then
 * subtracts topY from the stored positions, which themselves stay unchanged. curY_ is the top of
 * the line being written and fullY_ the height used so far, so code that moves one must settle the
 * other, because topY and the frame depend on fullY_.
 */
#include "screens/diagnostics/ZDRLogView.h"
#include <algorithm>
#include <cmath>
#include "platform/ThreadChecker.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"

using namespace platform;

ZDRLogView::ZDRLogView(const CGRect& frame)
    : UIView(frame), defaultFont_(UIFont::systemFontOfSize(14)), defaultColor_(UIColor::blackColor()) {
    setBackgroundColor(UIColor::whiteColor());
}

// A maximum of 0 means no limit. With a maximum of 300 and 340 written the answer is 40, so the
// entry stored at y 40 is drawn at the top edge.
double ZDRLogView::topY() const {
    SC_ASSERT_MAIN_THREAD();
    if (maxHeight_ == 0 || fullY_ <= maxHeight_) return 0;
    return fullY_ - maxHeight_;
}

double ZDRLogView::write(const std::optional<std::string>& text, const UIFontPtr& font, const UIColorPtr& color,
                         Placement placement) {
    SC_ASSERT_MAIN_THREAD();
    double topBefore = topY();
    // A missing text still moves the pen: a whole or centred line by the height of a capital, a text within
    // the line by nothing.
    bool wholeLine = placement == Placement::Line || placement == Placement::Center;
    CGSize size = text ? sizeWithFont(*text, font) : wholeLine ? sizeWithFont("M", font) : CGSize{};
    switch (placement) {
    case Placement::Line:
    case Placement::Center: {
        // Truncation keeps a centred text on whole points. A text wider than the view gets a
        // negative x: width 320 and text 400 give -40.
        double x = placement == Placement::Line ? curX_ : std::trunc((bounds().size.width - size.width) / 2);
        // Without a text only the pen moves; no entry is stored.
        if (text) entries_.push_back({text, font, color, x, curY_});
        curX_ = margin_;
        curY_ += size.height + defaultYOff_;
        fullY_ = curY_;
        break;
    }
    case Placement::Left:
        entries_.push_back({text, font, color, curX_, curY_});
        // The pen stays on the line and stops after the gap: from x 10, a text 50 wide and a gap
        // of 5 put it at 65.
        curX_ += size.width + defaultXOff_;
        // The unfinished line already counts in the height, so the frame makes room for it while
        // curY_ still lets the next text join it.
        fullY_ = curY_ + size.height + defaultYOff_;
        break;
    case Placement::Right:
        // The text ends at the pen, which then moves left: from x 310, a text 50 wide starts at
        // 260 and leaves the pen at 255.
        entries_.push_back({text, font, color, curX_ - size.width, curY_});
        curX_ -= size.width + defaultXOff_;
        fullY_ = curY_ + size.height + defaultYOff_;
        break;
    }
    adjustFrame();
    setNeedsDisplay();
    return topY() - topBefore;
}

double ZDRLogView::log(const std::optional<std::string>& text) { return log(text, defaultFont_, defaultColor_); }
double ZDRLogView::log(const std::optional<std::string>& text, const UIFontPtr& font, const UIColorPtr& color) {
    SC_ASSERT_MAIN_THREAD();
    return write(text, font, color, Placement::Line);
}
double ZDRLogView::logLeft(const std::optional<std::string>& text) { return logLeft(text, defaultFont_, defaultColor_); }
double ZDRLogView::logLeft(const std::optional<std::string>& text, const UIFontPtr& font, const UIColorPtr& color) {
    SC_ASSERT_MAIN_THREAD();
    return write(text, font, color, Placement::Left);
}
double ZDRLogView::logRight(const std::optional<std::string>& text) { return logRight(text, defaultFont_, defaultColor_); }
double ZDRLogView::logRight(const std::optional<std::string>& text, const UIFontPtr& font, const UIColorPtr& color) {
    SC_ASSERT_MAIN_THREAD();
    return write(text, font, color, Placement::Right);
}
double ZDRLogView::logCenter(const std::optional<std::string>& text) {
    SC_ASSERT_MAIN_THREAD();
    return logCenter(text, defaultFont_, defaultColor_);
}
double ZDRLogView::logCenter(const std::optional<std::string>& text, const UIFontPtr& font, const UIColorPtr& color) {
    SC_ASSERT_MAIN_THREAD();
    return write(text, font, color, Placement::Center);
}

void ZDRLogView::removeLastLogs(long n) {
    SC_ASSERT_MAIN_THREAD();
    // Turned away before the casts to size_t below, where a negative count would become a huge
    // one.
    if (n < 1) return;
    if (size_t(n) > entries_.size()) {
        entries_.clear();
        curX_ = margin_;
        curY_ = fullY_ = 0;
    } else {
        // This refers into entries_, so the position must be read before the resize removes the
        // entry. When n equals the number of entries, the pen goes to the first entry's position,
        // not to the margin.
        const ZDRLogElement& earliest = entries_[entries_.size() - size_t(n)];
        curX_ = earliest.xPos;
        curY_ = fullY_ = earliest.yPos;
        entries_.resize(entries_.size() - size_t(n));
    }
    setNeedsDisplay();
}

double ZDRLogView::moveY(double dy) {
    SC_ASSERT_MAIN_THREAD();
    double topBefore = topY();
    curY_ += dy;
    fullY_ = curY_;
    adjustFrame();
    setNeedsDisplay();
    return topY() - topBefore;
}

void ZDRLogView::setMargin(double margin) {
    SC_ASSERT_MAIN_THREAD();
    // A pen at the old margin moves with it, and a pen left of the new one is pushed to it. With
    // the old margin at 10, a pen at 65 stays for a new margin of 20 but goes to 80 for one of 80.
    if (curX_ == margin_ || margin > curX_) curX_ = margin;
    margin_ = margin;
}

// Acts only when the text has outgrown the frame. With a maximum of 300 and a frame of 200, a
// written height of 250 gives 250, 340 gives 300, and after that the frame stays while topY grows.
void ZDRLogView::adjustFrame() {
    CGRect f = frame();
    if (fullY_ <= f.size.height) return;
    if (maxHeight_ == 0) {
        setFrame(CGRectMake(0, 0, f.size.width, fullY_));
    } else if (f.size.height != maxHeight_) {
        setFrame(CGRectMake(0, 0, f.size.width, std::min(maxHeight_, fullY_)));
    }
}

void ZDRLogView::setVisibleRect(const std::optional<CGRect>& rect) {
    SC_ASSERT_MAIN_THREAD();
    visibleRect_ = rect;
    // A shown part needs both its edges inside the drawn band; with no part given, only a drawing
    // without a band will do.
    bool drawnCovers = rect ? drawnBand_ && drawnBand_->first <= CGRectGetMinY(*rect) &&
                                  CGRectGetMaxY(*rect) <= drawnBand_->second
                            : !drawnBand_;
    if (!drawnCovers) setNeedsDisplay();
}

void ZDRLogView::drawRect(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    double top = topY();
    drawnBand_.reset();
    if (visibleRect_) {
        double height = visibleRect_->size.height;
        // One height is added on both sides: a visible part from 400 to 600 gives a band from 200
        // to 800, so scrolling by up to 200 needs no new drawing.
        drawnBand_ = {CGRectGetMinY(*visibleRect_) - height, CGRectGetMaxY(*visibleRect_) + height};
    }
    // Whether an entry's line reaches into the band: a line is taken as twice its font's size high, more than any
    // font's line, so that nothing partly shown is left out.
    auto inBand = [&](const ZDRLogElement& entry) {
        if (!drawnBand_) return true;
        // Entries are stored in log positions and the band in view positions, so the top offset
        // comes off before they are compared.
        double y = entry.yPos - top;
        double reach = entry.font ? 2 * entry.font->pointSize() : 0;
        return y < drawnBand_->second && y + reach > drawnBand_->first;
    };
    for (const auto& entry : entries_) {
        if (!entry.text || !context || !inBand(entry)) continue;
        context->setFillColor(entry.color);
        context->drawTextAtPoint(*entry.text, {entry.xPos, entry.yPos - top}, entry.font);
    }
    // A text that begins left of the view (a centred line wider than it) is drawn once, then dropped.
    std::erase_if(entries_, [&](const ZDRLogElement& entry) { return entry.xPos < 0 && inBand(entry); });
}
