#include <gtest/gtest.h>
#include "ToolkitTestSupport.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/RecordingContext.h"
#include "toolkit/ZDRBubbleView.h"
#include "toolkit/ZDRTextField.h"
#include <cmath>

using namespace platform;

namespace {

class BubbleAndTextFieldTest : public toolkittest::ToolkitTest {
protected:
    static RecordingContext draw(ZDRBubbleView& view) {
        RecordingContext context;
        UIGraphicsPushContext(&context);
        view.drawRect(view.bounds());
        UIGraphicsPopContext();
        return context;
    }
    static std::vector<const RecordingContext::Op*> ops(const RecordingContext& context, const std::string& name) {
        std::vector<const RecordingContext::Op*> out;
        for (const auto& op : context.ops())
            if (op.name == name) out.push_back(&op);
        return out;
    }
};

TEST_F(BubbleAndTextFieldTest, BubbleSizesToItsTextWithinTheBoundsLessTheArrow) {
    // The fixed metric: 6 points a character at 12 points, lines 15 high.
    struct Case {
        std::optional<std::string> text;
        int32_t position;
        CGPoint arrow;
        CGRect expected;
    };
    const Case cases[] = {
        {std::nullopt, ZDRBubbleView::Top, {100, 0}, {{0, 14}, {200, 86}}},    // no text: the bounds less the arrow
        {std::nullopt, ZDRBubbleView::Left, {0, 50}, {{14, 0}, {186, 100}}},
        {std::nullopt, ZDRBubbleView::Right, {200, 50}, {{0, 0}, {186, 100}}},
        {std::nullopt, ZDRBubbleView::Bottom, {100, 100}, {{0, 0}, {200, 86}}},
        {"a", ZDRBubbleView::Top, {100, 0}, {{78, 14}, {44, 44}}},             // at least 2 × (8 + 2) + 10 + 14
        {"a", ZDRBubbleView::Top, {5, 0}, {{0, 14}, {44, 44}}},                // held inside on the left
        {"a", ZDRBubbleView::Top, {199, 0}, {{156, 14}, {44, 44}}},            // and on the right
        {"a", ZDRBubbleView::Left, {0, 50}, {{14, 28}, {44, 44}}},
        // On the right and at the bottom the arrow's length is left free once more beyond the shortened bounds.
        {"a", ZDRBubbleView::Bottom, {100, 100}, {{78, 28}, {44, 44}}},
        {"a", ZDRBubbleView::Right, {200, 50}, {{128, 28}, {44, 44}}},
        // "Twelve pieces a box" and "x": 20 characters, 120 wide, and the padding of 12 on either side.
        {"Twelve pieces a box", ZDRBubbleView::Top, {100, 0}, {{28, 14}, {144, 44}}},
        // A text that wraps is measured within the padded room (176 wide), so all of it fits inside the padding:
        // two lines, the longer of 27 characters (162), and the padding of 12 and 10 around them.
        {"Deliveries of twelve pieces to a box are rounded up", ZDRBubbleView::Top, {100, 0}, {{7, 14}, {186, 50}}},
        // An unknown side: the centred, minimum-sized rectangle in the whole bounds.
        {"a", 7, {100, 0}, {{82, 32}, {44, 45}}},
    };
    for (const auto& c : cases) {
        ZDRBubbleView view(CGRectMake(0, 0, 200, 100));
        view.setText(c.text);
        view.setArrowPosition(c.position);
        view.setArrowPoint(c.arrow);
        EXPECT_EQ(view.innerBounds(), c.expected) << c.text.value_or("(none)") << " side " << c.position;
    }
}

TEST_F(BubbleAndTextFieldTest, ArrowNearACornerKeepsClearOfTheRoundingAndEndsAtItsTip) {
    ZDRBubbleView view(CGRectMake(0, 0, 200, 100));
    view.setArrowPoint(CGPointMake(2, 0));
    auto context = draw(view);
    // The outline's edges (inset by half the stroke): left 1, top 15, right 199, bottom 99; radius 8, arrow 14.
    auto moves = ops(context, "moveToPoint");
    auto lines = ops(context, "addLineToPoint");
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(moves[0]->numbers, (std::vector<double>{9, 15}));   // the base starts after the corner's radius
    EXPECT_EQ(lines[0]->numbers, (std::vector<double>{9, 1}));    // the tip, between the base ends
    EXPECT_EQ(lines[1]->numbers, (std::vector<double>{23, 15}));
    EXPECT_EQ(view.arrowPoint(), CGPointMake(2, 1));               // the arrow point now holds the tip's height
    auto arcs = ops(context, "addArc");
    ASSERT_EQ(arcs.size(), 4u);
    EXPECT_EQ(arcs[0]->numbers, (std::vector<double>{191, 23, 8, 3 * M_PI / 2, 0, 0}));  // top right comes first
    EXPECT_EQ(ops(context, "drawPath").size(), 1u);
    EXPECT_EQ(ops(context, "drawText").size(), 0u);  // no text

    // A right arrow near the bottom: the base ends stay above the lower corner.
    view.setArrowPosition(ZDRBubbleView::Right);
    view.setArrowPoint(CGPointMake(200, 99));
    context = draw(view);
    moves = ops(context, "moveToPoint");
    lines = ops(context, "addLineToPoint");
    ASSERT_EQ(moves.size(), 1u);
    // Outline: left 1, top 1, right 185, bottom 99.
    EXPECT_EQ(moves[0]->numbers, (std::vector<double>{185, 77}));
    EXPECT_EQ(lines[0]->numbers, (std::vector<double>{199, 91}));
    EXPECT_EQ(lines[1]->numbers, (std::vector<double>{185, 91}));
    EXPECT_EQ(view.arrowPoint(), CGPointMake(199, 99));
}

TEST_F(BubbleAndTextFieldTest, AnUnknownSideDrawsTheTextAlone) {
    ZDRBubbleView view(CGRectMake(0, 0, 200, 100));
    view.setText(std::string("a"));
    view.setArrowPosition(-1);
    auto context = draw(view);
    EXPECT_TRUE(ops(context, "drawPath").empty());
    auto texts = ops(context, "drawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "a");
}

TEST_F(BubbleAndTextFieldTest, TextFieldIndentsPastItsLeftView) {
    auto owner = std::make_shared<ZDRTextField>(CGRectMake(0, 0, 200, 31));
    ZDRTextField& field = *owner;
    auto icon = std::make_shared<UIView>(CGRectMake(5, 5, 20, 20));
    field.setLeftView(icon);
    EXPECT_EQ(field.leftInset(), 30);  // 5 + 20 + a gap of 5
    EXPECT_EQ(field.leftSubview(), icon);
    EXPECT_EQ(icon->superview().get(), &field);
    EXPECT_EQ(field.textRectForBounds(field.bounds()), CGRectMake(30, 0, 140, 31));
    EXPECT_EQ(field.editingRectForBounds(field.bounds()), CGRectMake(30, 0, 140, 31));
    // An explicit margin, truncated.
    auto badge = std::make_shared<UIView>(CGRectMake(2.5, 0, 10.2, 10));
    field.setLeftView(badge, 3);
    EXPECT_EQ(field.leftInset(), 15);
    // No view: the view goes, the indent stays.
    field.setLeftView(nullptr);
    EXPECT_FALSE(badge->superview());
    EXPECT_FALSE(field.leftSubview());
    EXPECT_EQ(field.leftInset(), 15);
    EXPECT_TRUE(icon->superview());  // an earlier view stays a subview
}

}  // namespace
