#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/BarItemGlyphView.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UINavigationBar.h"

using namespace platform;

namespace {

class BarItemsTest : public uitest::UiTest {};

using Item = UIBarButtonSystemItem;

std::shared_ptr<BarItemGlyphView> glyphOf(const UIBarButtonView& button) {
    for (auto& view : button.subviews())
        if (auto glyph = std::dynamic_pointer_cast<BarItemGlyphView>(view)) return glyph;
    return nullptr;
}

TEST_F(BarItemsTest, GlyphItemsHaveNoTitleAndDrawTheirGlyphCentredInTheButton) {
    const Item glyphs[] = {Item::Action, Item::Trash, Item::Compose, Item::Refresh, Item::Search};
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    for (Item item : glyphs) items.push_back(std::make_shared<UIBarButtonItem>(item));
    items.push_back(std::make_shared<UIBarButtonItem>(Item::Done));
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 320, 44));
    toolbar->setItems(items);
    toolbar->layoutIfNeeded();
    ASSERT_EQ(toolbar->buttonViews().size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& button = *toolbar->buttonViews()[i];
        bool glyph = i < std::size(glyphs);
        EXPECT_EQ(isGlyphSystemItem(items[i]->systemItem()), glyph) << i;
        EXPECT_EQ(items[i]->title().empty(), glyph) << i;
        auto view = glyphOf(button);
        ASSERT_EQ(view != nullptr, glyph) << i;
        if (!glyph) continue;
        EXPECT_EQ(button.frame().size.width, UIBarButtonItem::kGlyphItemWidth);
        EXPECT_EQ(view->frame(), button.bounds()) << "the glyph follows its button";
        EXPECT_EQ(view->systemItem(), items[i]->systemItem());
        RecordingContext c;
        UIGraphicsPushContext(&c);
        view->drawRect(view->bounds());
        UIGraphicsPopContext();
        // Drawn in the button's title colour, inside the 20-point box around the middle.
        auto ops = c.ops();
        EXPECT_EQ(ops.front().description(), "setStrokeColor(white 1 alpha 1)");
        size_t points = 0;
        for (const auto& op : ops)
            if (op.name == "moveToPoint" || op.name == "addLineToPoint") {
                ++points;
                EXPECT_GE(op.numbers[0], CGRectGetMidX(view->bounds()) - 10) << i;
                EXPECT_LE(op.numbers[0], CGRectGetMidX(view->bounds()) + 10.5) << i;
            }
        EXPECT_GE(points, 2u) << i;
    }
    bool pressed = false;
    items[1]->setAction([&](UIBarButtonItem&) { pressed = true; });
    toolbar->buttonViews()[1]->press();
    EXPECT_TRUE(pressed);
}

TEST_F(BarItemsTest, PictureOfTheGlyphItemsOnBars) {
    uitest::usePangoText();
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 132));
    root->setBackgroundColor(UIColor::whiteColor());
    auto navigation = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
    auto item = std::make_shared<UINavigationItem>("Documents");
    item->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(Item::Refresh));
    item->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(Item::Action));
    navigation->setItems({item});
    root->addSubview(navigation);
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 88, 320, 44));
    auto space = [] { return std::make_shared<UIBarButtonItem>(Item::FlexibleSpace); };
    toolbar->setItems({std::make_shared<UIBarButtonItem>(Item::Compose), space(),
                       std::make_shared<UIBarButtonItem>(Item::Search), space(),
                       std::make_shared<UIBarButtonItem>(Item::Trash), space(),
                       std::make_shared<UIBarButtonItem>(Item::Done)});
    root->addSubview(toolbar);
    uitest::writePicture(*root, "bar-items", 2);
}

}  // namespace
