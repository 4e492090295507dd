// The page preview row and the attribute picture row: where the preview's title and text go and when its arrow
// shows; the picture row's listening, its rounded corners, and pictures of both ("page-rows.png").
#include <gtest/gtest.h>
#include <cmath>
#include "../ScreensTestSupport.h"
#include "model/AggregateImage.h"
#include "model/RImage.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/catalog/AttributeCell.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/PagePreviewCell.h"

namespace {

using namespace platform;

// Width and height count pixels, not points: 80 by 60 at scale 2 makes a picture of 40 by 30
// points. Every pixel gets the same colour, so any transparent pixel found later comes from the
// code under test, provided the colour passed is opaque (its top byte 0xff).
UIImagePtr plainImage(int width, int height, uint32_t argb, double scale = 1) {
    return UIImage::imageWithBitmap(Bitmap{width, height, std::vector<uint32_t>(size_t(width * height), argb)}, scale);
}

// The picture goes through PNG bytes because the record is built from encoded data. The bytes are
// copied into the record, which therefore does not depend on the local buffer.
RecordPtr<RImage> imageRecord(const UIImagePtr& image) {
    auto bytes = UIImagePNGRepresentation(image);
    return std::make_shared<const RImage>(ZDRData::copyOf(std::span<const uint8_t>(bytes)));
}

RPagePtr rowTextPage(std::optional<std::string> title, std::string text) {
    return std::make_shared<RTextPage>(std::nullopt, std::move(title), std::move(text));
}

// A page with a title and no groups: it stands for the kinds of page that have no text to preview.
RPagePtr rowCellPage(std::string title) {
    return std::make_shared<RCellPage>(std::nullopt, std::move(title), std::vector<RCellGroupPtr>{});
}

// Rows are made in two ways here: directly, and by class name through the shared registry. The
// second needs the registration done in SetUp.
class PageRowCellsTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
    }
    // The frame is set before the page, and the layout is forced at the end, so a test can read
    // the label frames and the arrow straight away.
    std::shared_ptr<PagePreviewCell> preview(RPagePtr page, double height) {
        auto cell = std::make_shared<PagePreviewCell>();
        cell->setFrame(CGRectMake(0, 0, 320, height));
        cell->setPage(std::move(page));
        cell->layoutIfNeeded();
        return cell;
    }
};

// With the fixed metric the title font (17) has lines of 21.25, the text font (14) lines of 17.5 and 7 points a
// character; a row of 320 leaves 310 for the text (44 characters a line), 285 beside the arrow.
TEST_F(PageRowCellsTest, PreviewPlacesTitleAndTextAndShowsTheArrowWhenTheTextDoesNotFit) {
    // 186 characters with a space at every tenth place give words of nine. Four words (39
    // characters) fit on a line, with the arrow or without, so the 19 words take five lines: 87.5
    // points, more than the 70 a row of 80 leaves between its margins.
    std::string fiveLines(44 * 4 + 10, 'x');
    for (size_t i = 9; i < fiveLines.size(); i += 10) fiveLines[i] = ' ';
    struct Case {
        const char* name;
        RPagePtr page;
        // A titleY of -1 means the title must take no room; a textY of -1 leaves the text's frame
        // unchecked. Under a title the text starts at 5 + 21.25 = 26.25, and a text that is cut
        // gets 80 - 26.25 - 5 = 48.75.
        double titleY, textY, textHeight;
        bool arrow;
    } cases[] = {
        {"title over a short text", rowTextPage("Opening hours", "Mon to Fri"), 5, 26.25, 17.5, false},
        {"text longer than the row", rowTextPage("Terms", fiveLines), 5, 26.25, 80 - 26.25 - 5, true},
        {"text alone, centred", rowTextPage(std::nullopt, "Mon to Fri"), -1, (80 - 17.5) / 2, 17.5, false},
        {"text alone, cut to the row less 10", rowTextPage(std::nullopt, fiveLines), -1, 5, 70, true},
        {"a page without text: the title centred", rowCellPage("Downloads"), (80 - 21.25) / 2, -1, 0, true},
        {"an empty text page", rowTextPage("Empty", ""), (80 - 21.25) / 2, -1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = preview(c.page, 80);
        EXPECT_EQ(cell->page(), c.page);
        CGRect title = cell->titleLabel()->frame(), text = cell->previewLabel()->frame();
        if (c.titleY < 0) {
            EXPECT_TRUE(CGRectIsEmpty(title));
        } else {
            EXPECT_EQ(title.origin.x, 5);
            // The tolerance of one point leaves room for frames set on whole points, such as a
            // centred title at 29.375.
            EXPECT_NEAR(title.origin.y, c.titleY, 1);
        }
        if (c.textY >= 0) {
            EXPECT_EQ(text.origin.x, 5);
            EXPECT_NEAR(text.origin.y, c.textY, 1);
            EXPECT_NEAR(text.size.height, c.textHeight, 1);
            // The text follows the content's width, not the row's: 310 without the arrow, 280 once
            // the arrow has narrowed the content to 290.
            EXPECT_EQ(text.size.width, cell->contentView()->bounds().size.width - 10);
        }
        EXPECT_EQ(cell->accessoryType() == UITableViewCellAccessoryType::DisclosureIndicator, c.arrow);
        // The arrow comes out of the content's width.
        EXPECT_EQ(cell->contentView()->bounds().size.width, c.arrow ? 320 - 10 - 20 : 320);
    }
}

TEST_F(PageRowCellsTest, PreviewTakesThePageColoursAndFontsAndIsMadeByName) {
    // The colours must be configured before the row is made, since nothing afterwards tells the
    // row to read them again. The components run from 0 to 255, hence the divisions below.
    useConfigBody(R"(<catalog><color name="articleDetailBackground" red="250" green="240" blue="220"/>
        <color name="articleDetailTextcolor" red="20" green="40" blue="120"/></catalog>)");
    auto cell = ClassRegistry::shared().createAs<PagePreviewCell>("PagePreviewCell");
    ASSERT_TRUE(cell);
    for (const auto& label : {cell->titleLabel(), cell->previewLabel()}) {
        EXPECT_TRUE(label->textColor()->isEqual(*UIColor::colorWithRed(20 / 255.0, 40 / 255.0, 120 / 255.0)));
        EXPECT_TRUE(label->backgroundColor()->isEqual(*UIColor::colorWithRed(250 / 255.0, 240 / 255.0, 220 / 255.0)));
    }
    EXPECT_EQ(cell->titleLabel()->font()->pointSize(), UIFont::kLabelFontSize);
    EXPECT_EQ(cell->previewLabel()->font()->pointSize(), UIFont::kSystemFontSize);
    // Zero lines means no limit, so the label's height alone cuts the text.
    EXPECT_EQ(cell->previewLabel()->numberOfLines(), 0);
    // A page of another kind after a text page leaves no text behind.
    cell->setPage(rowTextPage("Terms", "Read them"));
    cell->setPage(rowCellPage("Stores"));
    EXPECT_EQ(cell->titleLabel()->text(), "Stores");
    EXPECT_EQ(cell->previewLabel()->text(), "");
}

TEST_F(PageRowCellsTest, AttributeRowListensToItsCurrentAggregateOnly) {
    auto cell = ClassRegistry::shared().createAs<AttributeCell>("AttributeCell");
    ASSERT_TRUE(cell);
    // With corners to round, the row has to draw a picture of its own; the pointer comparisons
    // below rely on that.
    cell->setCorners(AttributeCell::kAllCorners);
    auto first = AggregateImage::make(31, 40, 40), second = AggregateImage::make(32, 40, 40);
    cell->setAggImage(first);
    // The picture is set after the row took the aggregate, so it can reach the row only by the row
    // listening. The id matches the one the aggregate was made with.
    first->setImage(imageRecord(plainImage(40, 40, 0xff2e86c1u)), 31, false);
    turn();
    auto shown = cell->imageView()->image();
    ASSERT_TRUE(shown);
    // The record's picture, rounded: a copy of its size.
    EXPECT_NE(shown, first->image()->image());
    EXPECT_EQ(shown->size(), first->image()->image()->size());

    // The same picture again is not drawn again; a load error leaves the picture.
    first->setImage(first->image(), 31, false);
    first->loadImageError(makeError("test", 1), 31);
    turn();
    // Comparing pointers, not pixels: a second drawing of the same picture would give a new object
    // and fail here.
    EXPECT_EQ(cell->imageView()->image(), shown);

    // Moved to the second aggregate: the first is no longer heard, and a picture the second holds shows at once.
    second->setImage(imageRecord(plainImage(30, 20, 0xffc0392bu)), 32, false);
    turn();
    cell->setAggImage(second);
    // Read without a turn in between: the picture must be there when setAggImage returns.
    auto secondShown = cell->imageView()->image();
    ASSERT_TRUE(secondShown);
    EXPECT_EQ(secondShown->size(), second->image()->image()->size());
    // The size differs from the second picture's, and the record is new, so a row still listening
    // to the first aggregate would have a reason to change.
    first->setImage(imageRecord(plainImage(50, 50, 0xff27ae60u)), 31, false);
    turn();
    EXPECT_EQ(cell->imageView()->image(), secondShown);

    // Gone, the row is neither kept alive nor called.
    std::weak_ptr<AttributeCell> gone = cell;
    cell.reset();
    EXPECT_TRUE(gone.expired());
    second->setImage(imageRecord(plainImage(10, 10, 0xff000000u)), 32, false);
    turn();
}

TEST_F(PageRowCellsTest, OnlyTheCornersOfTheMaskAreRounded) {
    // 40 by 30 points at scale 2, so the rounding has to convert its radius from points to pixels.
    auto square = plainImage(80, 60, 0xff2e86c1u, 2);
    auto alphaAt = [](const UIImagePtr& image, int x, int y) { return image->bitmap().rgbaAt(x, y).a; };
    struct Case {
        unsigned corners;
        bool topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {0, false, false, false, false},
        {AttributeCell::kTopLeft | AttributeCell::kTopRight, true, true, false, false},
        {AttributeCell::kBottomRight, false, false, false, true},
        {AttributeCell::kAllCorners, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corners);
        auto rounded = AttributeCell::roundedImage(square, AttributeCell::kCornerRadius, c.corners);
        ASSERT_TRUE(rounded);
        EXPECT_EQ(rounded->size(), square->size());
        EXPECT_EQ(rounded->scale(), 2);
        // The last column and row, 79 and 59, not the sizes.
        int w = rounded->bitmap().width - 1, h = rounded->bitmap().height - 1;
        // Each comparison works both ways: a corner in the mask must be fully transparent, and one
        // outside it must not be.
        EXPECT_EQ(alphaAt(rounded, 0, 0) == 0, c.topLeft);
        EXPECT_EQ(alphaAt(rounded, w, 0) == 0, c.topRight);
        EXPECT_EQ(alphaAt(rounded, 0, h) == 0, c.bottomLeft);
        EXPECT_EQ(alphaAt(rounded, w, h) == 0, c.bottomRight);
        // Inside the curve (radius 10 points, 20 pixels) the picture stays whole.
        EXPECT_EQ(alphaAt(rounded, 8, 8), 255);
        // Column 39 of the top edge lies between the two curves, which end at 20 and 60.
        EXPECT_EQ(alphaAt(rounded, w / 2, 0), 255);
    }
}

TEST_F(PageRowCellsTest, PictureOfPreviewAndAttributeRows) {
    // The picture needs real text measurements in place of the fixed metric. The measurer is
    // shared, so it is set before any row is made.
    TextMeasurer::setCurrent(TextMeasurer::pango());
    useConfigBody(R"(<catalog><color name="articleDetailBackground" red="250" green="246" blue="236"/>
        <color name="articleDetailTextcolor" red="30" green="45" blue="110"/></catalog>)");
    // Three page rows and four attribute rows with 4 points after each take 212 + 240 = 452 of the
    // 456 points; the grey shows in the gaps.
    auto sheet = std::make_shared<UIView>(CGRectMake(0, 0, 320, 456));
    sheet->setBackgroundColor(UIColor::colorWithWhite(0.85));
    double y = 0;
    // Stacks the rows: y is captured by reference and moves on with each one, so the order of the
    // calls is the order in the picture.
    auto add = [&](const std::shared_ptr<UITableViewCell>& cell, double height) {
        cell->setFrame(CGRectMake(0, y, 320, height));
        cell->setBackgroundColor(UIColor::colorWithRed(250 / 255.0, 246 / 255.0, 236 / 255.0));
        sheet->addSubview(cell);
        y += height + 4;
    };
    for (auto [page, height] : {std::pair{rowTextPage("Opening hours", "Monday to Friday 7 to 19, Saturday 8 to 16."), 70.0},
                                {rowTextPage("Terms of delivery", "Orders placed before 14:00 leave the warehouse on the same "
                                                               "day. Bulky goods are delivered by a carrier who calls "
                                                               "ahead to agree a time."), 80.0},
                                {rowCellPage("Downloads"), 50.0}}) {
        auto cell = std::make_shared<PagePreviewCell>();
        // Unlike in preview(), the page comes before the frame here; the layout of the whole sheet
        // at the end has to settle the labels.
        cell->setPage(page);
        add(cell, height);
    }
    struct Attribute {
        const char* name;
        uint32_t colour;
        unsigned corners;
    } attributes[] = {
        {"Blue, top", 0xff2e86c1u, AttributeCell::kTopLeft | AttributeCell::kTopRight},
        {"Red, none", 0xffc0392bu, 0},
        {"Green, bottom", 0xff27ae60u, AttributeCell::kBottomLeft | AttributeCell::kBottomRight},
        {"Violet, all", 0xff8e44adu, AttributeCell::kAllCorners},
    };
    uint32_t id = 40;
    // Keeps the aggregates alive until the snapshot, whether or not the rows hold them.
    std::vector<std::shared_ptr<AggregateImage>> aggregates;
    for (const auto& a : attributes) {
        auto cell = std::make_shared<AttributeCell>();
        cell->setCorners(a.corners);
        cell->textLabel()->setText(a.name);
        // The id is raised here, and the same value is passed to setImage below: 41 to 44.
        auto aggregate = AggregateImage::make(++id, 40, 40);
        aggregates.push_back(aggregate);
        cell->setAggImage(aggregate);
        aggregate->setImage(imageRecord(plainImage(80, 80, a.colour, 2)), id, false);
        add(cell, 56);
    }
    // Lets the pictures reach their rows before the layout and the snapshot; the rows took their
    // aggregates while these were still empty.
    turn();
    sheet->layoutIfNeeded();
    auto picture = sheet->snapshotImage();
    ASSERT_TRUE(picture);
    // No pixels are compared: the test passes once the picture is drawn and written, and its look
    // is left to the eye.
    ASSERT_TRUE(picture->writePNG(screenstest::pictureDir() + "/page-rows.png"));
}

}  // namespace
