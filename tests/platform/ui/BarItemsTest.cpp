/*
 * Checks bar buttons that show a drawing or a picture instead of, or beside, a title. Items are
 * put into a toolbar, the toolbar is laid out, and the tests then look inside the button views it
 * made for them. The strokes of a glyph are checked without pixels: the view draws into a
 * RecordingContext and the recorded operations are read back. One test writes a picture and
 * asserts nothing itself.
 */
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

// Looks through the button's direct subviews by type. Null is a normal answer here: it is how a
// titled button is told from one with a glyph.
std::shared_ptr<BarItemGlyphView> glyphOf(const UIBarButtonView& button) {
    for (auto& view : button.subviews())
        if (auto glyph = std::dynamic_pointer_cast<BarItemGlyphView>(view)) return glyph;
    return nullptr;
}

TEST_F(BarItemsTest, GlyphItemsHaveNoTitleAndDrawTheirGlyphCentredInTheButton) {
    const Item glyphs[] = {Item::Action, Item::Trash, Item::Compose, Item::Refresh, Item::Search};
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    for (Item item : glyphs) items.push_back(std::make_shared<UIBarButtonItem>(item));
    // Done is the one item with a title and goes last, so that an index below the size of the
    // glyph list means a glyph is expected.
    items.push_back(std::make_shared<UIBarButtonItem>(Item::Done));
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 320, 44));
    toolbar->setItems(items);
    toolbar->layoutIfNeeded();
    ASSERT_EQ(toolbar->buttonViews().size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& button = *toolbar->buttonViews()[i];
        // With five glyphs, indexes 0 to 4 expect a glyph view and an empty title, and index 5
        // (Done) expects the opposite of both.
        bool glyph = i < std::size(glyphs);
        EXPECT_EQ(isGlyphSystemItem(items[i]->systemItem()), glyph) << i;
        EXPECT_EQ(items[i]->title().empty(), glyph) << i;
        auto view = glyphOf(button);
        // An ASSERT, since the view is dereferenced below for the glyph items and a null there
        // would crash the test instead of failing it.
        ASSERT_EQ(view != nullptr, glyph) << i;
        if (!glyph) continue;
        EXPECT_EQ(button.frame().size.width, UIBarButtonItem::kGlyphItemWidth);
        EXPECT_EQ(view->frame(), button.bounds()) << "the glyph follows its button";
        EXPECT_EQ(view->systemItem(), items[i]->systemItem());
        // Read by its glyph's name, as a titled button is read by its title.
        const char* const names[] = {"action", "trash", "compose", "refresh", "search"};
        EXPECT_EQ(button.accessibilityLabel(), names[i]);
        RecordingContext c;
        // Drawing goes to the current context, so the recorder is pushed around drawRect. It must
        // be popped again before this round ends, as it is a local of the loop body.
        UIGraphicsPushContext(&c);
        view->drawRect(view->bounds());
        UIGraphicsPopContext();
        // Drawn in the button's title colour, inside the 20-point box around the middle.
        auto ops = c.ops();
        // The colour has to be the first operation, before the strokes it applies to.
        EXPECT_EQ(ops.front().description(), "setStrokeColor(white 1 alpha 1)");
        size_t points = 0;
        for (const auto& op : ops)
            if (op.name == "moveToPoint" || op.name == "addLineToPoint") {
                // The points are counted because the range checks run only for recorded points: a
                // glyph that drew nothing would pass them all.
                ++points;
                EXPECT_GE(op.numbers[0], CGRectGetMidX(view->bounds()) - 10) << i;
                // Only the horizontal position is checked. The right limit is half a point wider
                // than the left one.
                EXPECT_LE(op.numbers[0], CGRectGetMidX(view->bounds()) + 10.5) << i;
            }
        EXPECT_GE(points, 2u) << i;
    }
    bool pressed = false;
    // Item 1 is Trash. Its action is set after the button view exists, so the press has to find
    // the item's present action, not one taken over when the view was made.
    items[1]->setAction([&](UIBarButtonItem&) { pressed = true; });
    toolbar->buttonViews()[1]->press();
    EXPECT_TRUE(pressed);
}

TEST_F(BarItemsTest, PictureOfTheGlyphItemsOnBars) {
    uitest::usePangoText();
    // The height leaves 44 points between the bars: the navigation bar covers 0 to 44 and the
    // toolbar 88 to 132.
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 132));
    root->setBackgroundColor(UIColor::whiteColor());
    auto navigation = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
    auto item = std::make_shared<UINavigationItem>("Documents");
    item->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(Item::Refresh));
    item->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(Item::Action));
    navigation->setItems({item});
    root->addSubview(navigation);
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 88, 320, 44));
    // Makes a new item at each call, so that the three gaps are three separate items rather than
    // one item listed three times.
    auto space = [] { return std::make_shared<UIBarButtonItem>(Item::FlexibleSpace); };
    toolbar->setItems({std::make_shared<UIBarButtonItem>(Item::Compose), space(),
                       std::make_shared<UIBarButtonItem>(Item::Search), space(),
                       std::make_shared<UIBarButtonItem>(Item::Trash), space(),
                       std::make_shared<UIBarButtonItem>(Item::Done)});
    root->addSubview(toolbar);
    uitest::writePicture(*root, "bar-items", 2);
}

// An item made with a picture shows it, scaled to the bar's picture height and centred, and asks for its room; a
// title beside it follows it; an action that changes the item's picture shows the new one.
TEST_F(BarItemsTest, ItemsMadeWithAPictureShowIt) {
    auto picture = [](int width, int height) {
        Bitmap bitmap;
        bitmap.width = width;
        bitmap.height = height;
        // One 32-bit value per pixel, all the same colour. The sides are widened to size_t before
        // they are multiplied.
        bitmap.pixels.assign(size_t(width) * size_t(height), 0xff3366cc);
        return UIImage::imageWithBitmap(std::move(bitmap));
    };
    auto shown = [](const UIBarButtonView& button) -> std::shared_ptr<UIImageView> {
        // An image view that is hidden or holds no image does not count as shown, so the helper
        // gives null for a button that merely has one in reserve.
        for (auto& view : button.subviews())
            if (auto image = std::dynamic_pointer_cast<UIImageView>(view); image && !image->isHidden() && image->image())
                return image;
        return nullptr;
    };
    // The title is empty so that nothing but the picture decides where the picture lies: it must
    // sit in the middle of the button.
    auto empty = std::make_shared<UIBarButtonItem>("", UIBarButtonItemStyle::Plain);
    empty->setImage(picture(32, 32));
    auto titled = std::make_shared<UIBarButtonItem>("Sync", UIBarButtonItemStyle::Bordered);
    titled->setImage(picture(20, 20));
    // Already 24 points high, so it is shown unscaled and its width of 40 can be told from the
    // first picture's 20.
    auto other = picture(40, 24);
    titled->setAction([&](UIBarButtonItem& item) { item.setImage(other); });
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 320, 44));
    toolbar->setItems({empty, titled});
    toolbar->layoutIfNeeded();
    auto first = toolbar->buttonViews()[0], second = toolbar->buttonViews()[1];
    // The frames checked next belong to views inside the buttons, so the buttons are laid out too,
    // not just the toolbar.
    first->layoutIfNeeded();
    second->layoutIfNeeded();
    ASSERT_TRUE(shown(*first));
    EXPECT_EQ(shown(*first)->frame().size.width, 24);  // 32 scaled to the 24 points of a bar's picture
    EXPECT_EQ(shown(*first)->frame().size.height, 24);
    EXPECT_EQ(CGRectGetMidX(shown(*first)->frame()), CGRectGetMidX(first->bounds()));
    ASSERT_TRUE(shown(*second));
    EXPECT_LT(CGRectGetMaxX(shown(*second)->frame()), second->label()->frame().origin.x);
    // 20 is the width of the picture. The comparison is "at least", which leaves gaps and padding
    // open.
    EXPECT_GE(second->preferredWidth(), 20 + sizeWithFont("Sync", second->label()->font()).width);
    // The press runs the action, which replaces the item's image. The button is then laid out
    // again before its image view is measured.
    second->press();
    second->layoutIfNeeded();
    ASSERT_TRUE(shown(*second));
    EXPECT_EQ(shown(*second)->image(), other);
    EXPECT_EQ(shown(*second)->frame().size.width, 40);
}

}  // namespace
