#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "platform/ui/CGContext.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UiTestSupport.h"
#include "platform/ui/UIImage.h"
#include "toolkit/ZDRColorAdditions.h"
#include "toolkit/ZDRIconButton.h"
#include "toolkit/ZDRSimpleBar.h"
#include "toolkit/ZDRStretchView.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::UIView;

namespace {

class SimpleBarTest : public uitest::UiTest {};

std::shared_ptr<UIView> box(double width, double height) { return std::make_shared<UIView>(CGRectMake(0, 0, width, height)); }

// An item as it is written in the table: "v<width>x<height>" a view, "s<share>" a share, "a<width>" a fixed spacer.
struct ItemSpec {
    char kind;
    double a, b = 0;
};

struct BarCase {
    const char* name;
    double barWidth;
    std::vector<ItemSpec> items;
    std::vector<CGRect> viewFrames;  // of the items with views, in order
};

TEST_F(SimpleBarTest, LaysOutItemsByFixedWidthsAndShares) {
    const BarCase cases[] = {
        // 320 − 88 = 232 left over, all of it to the one share: the second view starts at 44 + 232.
        {"spacer between two buttons", 320, {{'v', 44, 30}, {'s', 1}, {'v', 44, 30}},
         {CGRectMake(0, 7, 44, 30), CGRectMake(276, 7, 44, 30)}},
        {"no share keeps fixed widths from the left", 320, {{'v', 44, 30}, {'a', 10}, {'v', 60, 44}},
         {CGRectMake(0, 7, 44, 30), CGRectMake(54, 0, 60, 44)}},
        // Shares 1 and 3 of 320 − 40 − 80 = 200: 50 and 150.
        {"shares in proportion", 320, {{'s', 1}, {'v', 40, 20}, {'s', 3}, {'v', 80, 20}},
         {CGRectMake(50, 12, 40, 20), CGRectMake(240, 12, 80, 20)}},
        // 100 − 150 = −50: the spacer with the share gets a width of −50, so the second view starts at
        // 120 − 50 = 70.
        {"a negative leftover shrinks shared items", 100, {{'v', 120, 44}, {'s', 1}, {'v', 30, 44}},
         {CGRectMake(0, 0, 120, 44), CGRectMake(70, 0, 30, 44)}},
        // (100 − 10.5) / 2 = 44.75 on each side; the frame is rounded outwards to whole points.
        {"fractions round outward", 100, {{'s', 1}, {'v', 10.5, 21}, {'s', 1}},
         {CGRectMake(44, 11, 12, 22)}},
    };
    for (const auto& c : cases) {
        auto bar = std::make_shared<ZDRSimpleBar>(CGRectMake(0, 0, c.barWidth, 44));
        ZDRSimpleBarItems items;
        std::vector<std::shared_ptr<UIView>> views;
        for (const auto& spec : c.items) {
            if (spec.kind == 'v') {
                views.push_back(box(spec.a, spec.b));
                items.push_back(ZDRSimpleBarItem::initWithContentView(views.back()));
            } else if (spec.kind == 's') {
                items.push_back(ZDRSimpleBarItem::initWithRelativeSpacing(spec.a));
            } else {
                items.push_back(ZDRSimpleBarItem::initWithAbsoluteSpacing(spec.a));
            }
        }
        bar->setItems(items);
        bar->layoutIfNeeded();
        ASSERT_EQ(views.size(), c.viewFrames.size()) << c.name;
        for (size_t i = 0; i < views.size(); ++i) {
            EXPECT_EQ(views[i]->frame(), c.viewFrames[i]) << c.name << ", view " << i;
            EXPECT_EQ(views[i]->superview(), bar) << c.name;
        }
    }
}

TEST_F(SimpleBarTest, ItemsAndBackgroundChangeHands) {
    auto bar = std::make_shared<ZDRSimpleBar>(CGRectMake(0, 0, 200, 40));
    auto first = box(40, 40), second = box(40, 40);
    auto items = ZDRSimpleBarItems{ZDRSimpleBarItem::initWithContentView(first), ZDRSimpleBarItem::initWithRelativeSpacing(1)};
    bar->setItems(items, true);
    ASSERT_FALSE(UIView::animationLog().empty());
    EXPECT_EQ(UIView::animationLog().back().name, "setItems");
    UIView::clearAnimationLog();
    bar->setItems(items, true);  // the same list: nothing happens
    EXPECT_TRUE(UIView::animationLog().empty());

    // A new list takes the old views out and puts the new ones in, in item order.
    bar->setItems({ZDRSimpleBarItem::initWithContentView(second)});
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), bar);

    // A view that lies in another view is not taken from it.
    auto elsewhere = box(10, 10);
    auto owner = box(50, 50);
    owner->addSubview(elsewhere);
    bar->setItems({ZDRSimpleBarItem::initWithContentView(elsewhere)});
    EXPECT_EQ(elsewhere->superview(), owner);

    // The background goes behind everything, over the whole bar; a new one replaces it.
    bar->setItems({ZDRSimpleBarItem::initWithContentView(first)});
    auto background = box(1, 1);
    bar->setBackgroundView(background);
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->subviews().front(), background);
    EXPECT_EQ(background->frame(), CGRectMake(0, 0, 200, 40));
    auto other = box(1, 1);
    bar->setBackgroundView(other);
    EXPECT_EQ(background->superview(), nullptr);
    EXPECT_EQ(other->superview(), bar);

    // Hiding an item fades its view; an index beyond the items changes nothing.
    bar->setItemHiddenAtIndex(true, 0, true);
    EXPECT_DOUBLE_EQ(first->alpha(), 0);
    EXPECT_EQ(UIView::animationLog().back().name, "setItemHidden");
    bar->setItemHiddenAtIndex(false, 0, false);
    EXPECT_DOUBLE_EQ(first->alpha(), 1);
    bar->setItemHiddenAtIndex(true, 5, false);
    EXPECT_DOUBLE_EQ(first->alpha(), 1);
}

// The stretch view's delegate: a number of plain cells, a direction, and what it heard.
class Accordion : public ZDRStretchViewDelegate {
public:
    bool stretchViewShouldTileVertically(ZDRStretchView&) override { return vertical; }
    long cellCountForStretchView(ZDRStretchView&) override {
        ++reloads;
        return count;
    }
    std::shared_ptr<UIView> resizableViewForCellAtIndex(ZDRStretchView&, long) override { return std::make_shared<UIView>(); }
    void willExpandCellAtIndex(ZDRStretchView&, long index) override { heard.push_back("will " + std::to_string(index)); }
    void didExpandCellAtIndex(ZDRStretchView&, long index) override { heard.push_back("did " + std::to_string(index)); }
    bool vertical = true;
    long count = 3;
    int reloads = 0;
    std::vector<std::string> heard;
};

std::vector<CGRect> framesOf(const ZDRStretchView& view) {
    std::vector<CGRect> out;
    for (long i = 0; i < view.cellCount(); ++i) out.push_back(view.cellAtIndex(i)->frame());
    return out;
}

TEST_F(SimpleBarTest, TheStretchViewSharesExpandsAndCollapses) {
    auto view = std::make_shared<ZDRStretchView>(CGRectMake(0, 0, 90, 100));
    auto accordion = std::make_shared<Accordion>();
    view->setDelegate(accordion);
    view->setDelegate(accordion);  // the same delegate does not reload
    EXPECT_EQ(accordion->reloads, 1);
    view->layoutIfNeeded();
    // Strips of floor(100 / 3) = 33; the last takes the rounding.
    EXPECT_EQ(framesOf(*view), (std::vector<CGRect>{CGRectMake(0, 0, 90, 33), CGRectMake(0, 33, 90, 33), CGRectMake(0, 66, 90, 34)}));

    view->expandCellAtIndex(1, true);
    EXPECT_EQ(accordion->heard, std::vector<std::string>{"will 1"});
    EXPECT_EQ(framesOf(*view), (std::vector<CGRect>{CGRectMake(0, 0, 90, 0), CGRectMake(0, 0, 90, 100), CGRectMake(0, 100, 90, 0)}));
    EXPECT_EQ(view->subviews().back(), view->cellAtIndex(1));
    ASSERT_FALSE(UIView::animationLog().empty());
    EXPECT_DOUBLE_EQ(UIView::animationLog().back().duration, 0.5);
    advance(0.6);
    EXPECT_EQ(accordion->heard, (std::vector<std::string>{"will 1", "did 1"}));

    // Collapsing animates back without telling the delegate.
    view->unexpandCellsAnimated(true);
    advance(0.6);
    EXPECT_EQ(accordion->heard.size(), 2u);
    EXPECT_EQ(framesOf(*view)[2], CGRectMake(0, 66, 90, 34));

    // The direction is asked at every layout: side by side now (floor(90 / 3) = 30).
    accordion->vertical = false;
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(framesOf(*view), (std::vector<CGRect>{CGRectMake(0, 0, 30, 100), CGRectMake(30, 0, 30, 100), CGRectMake(60, 0, 30, 100)}));
    // Expanded without animation: both messages at once; an index beyond the cells collapses all to the left.
    view->expandCellAtIndex(2, false);
    EXPECT_EQ(accordion->heard.back(), "did 2");
    EXPECT_EQ(framesOf(*view), (std::vector<CGRect>{CGRectMake(0, 0, 0, 100), CGRectMake(0, 0, 0, 100), CGRectMake(0, 0, 90, 100)}));
    view->expandCellAtIndex(0, false);
    EXPECT_EQ(framesOf(*view)[2], CGRectMake(90, 0, 0, 100));
    view->expandCellAtIndex(7, false);
    EXPECT_EQ(framesOf(*view), (std::vector<CGRect>(3, CGRectMake(0, 0, 0, 100))));

    // No cells: nothing to lay out.
    auto empty = std::make_shared<Accordion>();
    empty->count = 0;
    view->unexpandCellsAnimated(false);
    view->setDelegate(empty);
    view->layoutIfNeeded();
    EXPECT_EQ(view->cellCount(), 0);
    EXPECT_TRUE(view->subviews().empty());
}

platform::UIImagePtr icon(double side) {
    return platform::UIImage::imageWithBitmap(platform::Bitmap{int(side), int(side), std::vector<uint32_t>(size_t(side * side), 0xff336699u)});
}

std::vector<std::string> drawingOf(UIView& view) {
    view.layer()->setNeedsDisplay();
    view.layer()->display();
    return view.layer()->drawnContent()->descriptions();
}

bool barContains(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const auto& line : lines)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST_F(SimpleBarTest, TheIconButtonCentresItsIconInThePaddedArea) {
    auto button = std::make_shared<ZDRIconButton>(CGRectMake(0, 0, 46, 46));
    EXPECT_DOUBLE_EQ(button->cornerRadius(), 10);
    EXPECT_TRUE(button->clipsToBounds());
    button->setImage(icon(36));
    EXPECT_EQ(button->iconRect(), CGRectMake(5, 5, 36, 36));
    button->setPadding(platform::UIEdgeInsetsMake(10, 0, 0, 0));
    EXPECT_EQ(button->iconRect(), CGRectMake(5, 10, 36, 36));
    // An icon larger than the area overflows it, centred.
    button->setPadding({});
    button->setImage(icon(60));
    EXPECT_EQ(button->iconRect(), CGRectMake(-7, -7, 60, 60));
    button->setImage(nullptr);
    EXPECT_EQ(button->iconRect(), CGRectMake(0, 0, 0, 0));

    // Normal: background fill, shadow, normal blend. Pressed: the orange-red fill and the multiply blend.
    button->setImage(icon(36));
    button->setShadowColor(platform::UIColor::whiteColor());
    button->setShadowRadius(3);
    auto normal = drawingOf(*button);
    EXPECT_TRUE(barContains(normal, "setShadow(0,0,3"));
    EXPECT_TRUE(barContains(normal, "setBlendMode(0"));
    button->setHighlighted(true);
    EXPECT_TRUE(button->needsDisplay());
    auto pressed = drawingOf(*button);
    EXPECT_TRUE(barContains(pressed, "setFillColor(" + UIColorFromHexString("F50")->description()));
    EXPECT_TRUE(barContains(pressed, "setBlendMode(1"));
    EXPECT_FALSE(barContains(pressed, "setShadow"));
    EXPECT_TRUE(barContains(pressed, "drawImage(5,5,36,36"));

    // The scroll indicator draws nothing for a direction other than 0 and 1.
    auto indicator = std::make_shared<ZDRScrollIndicatorView>(CGRectMake(0, 0, 20, 30));
    indicator->setIndicatorColor(platform::UIColor::blackColor());
    indicator->setDirection(2);
    EXPECT_TRUE(drawingOf(*indicator).empty());
    indicator->setDirection(1);
    auto right = drawingOf(*indicator);
    // Inset by the corner radius 1: the base at x 1, the tip at x 19.
    EXPECT_TRUE(barContains(right, "moveToPoint(1,15"));
    EXPECT_TRUE(barContains(right, "addLineToPoint(19,15"));
}

}  // namespace
