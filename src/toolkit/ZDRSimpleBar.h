#pragma once
#include <memory>
#include <vector>
#include "platform/ui/UIView.h"

// One place in a simple bar: a content view of a fixed width (its frame width when made), or a spacer without
// view that takes a fixed width or a share of the width the fixed widths leave over.
class ZDRSimpleBarItem {
public:
    static std::shared_ptr<ZDRSimpleBarItem> initWithContentView(std::shared_ptr<platform::UIView> view);
    static std::shared_ptr<ZDRSimpleBarItem> initWithRelativeSpacing(double share);
    static std::shared_ptr<ZDRSimpleBarItem> initWithAbsoluteSpacing(double width);
    virtual ~ZDRSimpleBarItem() = default;

    // None for a spacer.
    const std::shared_ptr<platform::UIView>& contentView() const { return contentView_; }
    double relativeSpacing() const { return relativeSpacing_; }
    void setRelativeSpacing(double share) { relativeSpacing_ = share; }
    double absoluteSpacing() const { return absoluteSpacing_; }
    void setAbsoluteSpacing(double width) { absoluteSpacing_ = width; }

protected:
    ZDRSimpleBarItem() = default;

private:
    std::shared_ptr<platform::UIView> contentView_;
    double relativeSpacing_ = 0;
    double absoluteSpacing_ = 0;
};

using ZDRSimpleBarItems = std::vector<std::shared_ptr<ZDRSimpleBarItem>>;

// A horizontal bar that lays out a row of items from its left edge, over an optional background view. Each item
// is as wide as its fixed width plus its share of the leftover width (the bar's width less all fixed widths,
// shared in proportion to the shares; nothing is shared when no item has a share, and a negative leftover
// shrinks the items that have one). Content views are centred vertically at their own heights and framed on
// whole points. The configured top bar derives from it. Main thread only.
class ZDRSimpleBar : public platform::UIView {
public:
    explicit ZDRSimpleBar(const platform::CGRect& frame = platform::CGRectZero);

    const ZDRSimpleBarItems& items() const { return items_; }
    void setItems(const ZDRSimpleBarItems& items) { setItems(items, false); }
    // The same list again changes nothing. The former items' views leave the bar, the new ones (which must not
    // be in another view yet) join it in item order, inside an animation named "setItems" when animated.
    void setItems(const ZDRSimpleBarItems& items, bool animated);
    // Fades the item's content view out (alpha 0) or in (alpha 1), inside an animation named "setItemHidden"
    // when animated. An index beyond the items is a programming error (reported) and changes nothing.
    void setItemHiddenAtIndex(bool hidden, size_t index, bool animated);

    const std::shared_ptr<platform::UIView>& backgroundView() const { return backgroundView_; }
    // Replaces the background (behind all items, over the whole bar) and lays the bar out again.
    void setBackgroundView(std::shared_ptr<platform::UIView> view);

    void layoutSubviews() override;
    std::string className() const override { return "ZDRSimpleBar"; }

private:
    ZDRSimpleBarItems items_;
    std::shared_ptr<platform::UIView> backgroundView_;
};
