/*
 * Builds small page and cell models by hand and checks how the catalogue shows them, from heights
 * worked out by static functions to whole screens opened in a navigation controller. The free
 * functions make the models and the fixture supplies tables and opened pages. Web documents,
 * pictures and freshly opened screens settle when the test calls turn(), so a check made before it
 * sees the loading state. Expected heights are exact sums that rest on the test font's fixed line
 * heights and character widths, so a change of font size or padding moves many of them at once.
 */
#include <gtest/gtest.h>
#include "../ScreensTestSupport.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateImage.h"
#include "model/RAction.h"
#include "model/RImage.h"
#include "model/RPage.h"
#include "model/RTag.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/CellFactory.h"
#include "screens/catalog/CellView.h"
#include "screens/catalog/HtmlCell.h"
#include "screens/catalog/ImageCell.h"
#include "screens/catalog/KeyValueCell.h"
#include "screens/catalog/KeyValueCellIPad.h"
#include "screens/catalog/PageViewController.h"
#include "screens/catalog/TextCell.h"
#include "screens/common/ContentLinkPolicy.h"

namespace {

using platform::CGRectMake;
using platform::NSIndexPath;

// An action that records what it was triggered with.
class RecordingAction : public RAction {
public:
    uint8_t actionType() const override { return kURL; }
    using RAction::trigger;
    // A trigger without an article is recorded as 0xFFFFFFFF, so it still leaves an entry and
    // can't be mistaken for an article such as 17. The method is const, which is why the list it
    // appends to is mutable.
    void trigger(std::optional<uint32_t> articleId, const std::shared_ptr<platform::UINavigationController>&) const override {
        triggered.push_back(articleId.value_or(0xFFFFFFFF));
    }
    void writeToWriter(ZDRWriter&) const override {}
    mutable std::vector<uint32_t> triggered;
};

// Each text becomes a paragraph with a single character data node, in the order given. The texts
// are taken by value so that the finished blocks can be moved into the body.
RTagPtr paragraphs(std::vector<std::string> texts) {
    std::vector<RTagPtr> blocks;
    for (auto& text : texts) blocks.push_back(std::make_shared<RP>(std::vector<RTagPtr>{std::make_shared<RPCData>(text)}));
    return std::make_shared<RBody>(std::move(blocks));
}

RCellPtr keyValue(std::string key, std::optional<std::string> value, RActionPtr action = nullptr,
                  std::optional<uint32_t> icon = std::nullopt) {
    // No value and an empty value are different models: nullopt leaves the cell without a tag
    // list, while "" gives it a list holding one empty text.
    std::optional<std::vector<RTagPtr>> tags;
    if (value) tags = std::vector<RTagPtr>{std::make_shared<RPCData>(*value)};
    return std::make_shared<RKeyValueCell>(RCell::Head{std::nullopt, std::move(action), std::nullopt}, std::move(key),
                                           std::move(tags), icon);
}

// The action sits in the middle of the head, between two optional parts that stay unset here.
RCellPtr textCell(std::string title, std::string text, RActionPtr action = nullptr) {
    return std::make_shared<RTextCell>(RCell::Head{std::nullopt, std::move(action), std::nullopt}, std::move(title), std::move(text));
}

RCellPtr htmlCell(std::string text) {
    return std::make_shared<RHtmlCell>(RCell::Head{}, paragraphs({std::move(text)}));
}

// The cell carries just the picture's number. The bytes reach a view separately, which lets a test
// decide whether they arrive at all.
RCellPtr imageCell(uint32_t imageId) { return std::make_shared<RImageCell>(RCell::Head{}, imageId); }

RCellGroupPtr group(std::string name, std::vector<RCellPtr> cells) {
    return std::make_shared<RCellGroup>(std::nullopt, std::move(name), std::move(cells));
}

class ContentPageTest : public screenstest::ScreensTest {
protected:
    // The application object is shared by the whole process, so links opened by an earlier test
    // are cleared here. The link test compares the complete list and would fail on a leftover.
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
        platform::UIApplication::shared().clearOpenedURLs();
    }
    // The height functions read the width and the row height from this table, so it needs no data
    // source, window or rows. The row height is also what a short row falls back to.
    std::shared_ptr<platform::UITableView> table(double width, double rowHeight = 44) {
        auto made = std::make_shared<platform::UITableView>(CGRectMake(0, 0, width, 400), platform::UITableViewStyle::Grouped);
        made->setRowHeight(rowHeight);
        return made;
    }
    // The navigation the router hands a page, with the application its confirmed links leave through.
    std::shared_ptr<screenstest::HandedNavigation> handed = std::make_shared<screenstest::HandedNavigation>(
        platform::URLNavigator::shared(), &platform::UIApplication::shared());
    // Opens a page the way the router does, with the page object inside the query. The services
    // are set before the screen becomes the root of a window, so they are in place when its view
    // is first needed. The closing turn() lets the screen settle before the caller looks at it.
    std::shared_ptr<PageViewController> open(RPagePtr page, uint32_t articleId = 0) {
        auto screen = std::make_shared<PageViewController>();
        // The page is held as a pointer to const, while the query value takes a plain object
        // pointer, hence the two casts. The same page object is passed on, not a copy.
        platform::NavigatorQuery query{{"page", platform::Value(std::const_pointer_cast<platform::Object>(
                                                    std::static_pointer_cast<const platform::Object>(page)))}};
        // Zero stands for "no article" and leaves the key out of the query altogether.
        if (articleId) query["articleId"] = platform::Value(int64_t(articleId));
        screen->initWithNavigatorURL("catalog/article/detail/page", query);
        screen->setServices(ScreenServices().withNavigation(handed));
        auto navigation = platform::UINavigationController::withRoot(screen);
        makeWindow()->setRootViewController(navigation);
        turn();
        return screen;
    }
};

// The margin is 10 up to a width of 400 and stands at 45 for both 720 and 1024. The cell loses the
// margin on both sides and 10 points more: at 600 the margin is 36, so the cell is 600 - 72 - 10 =
// 518 wide.
TEST_F(ContentPageTest, GroupedTableMargins) {
    struct Case {
        double width, margin;
    } cases[] = {{320, 10}, {400, 10}, {500, 31}, {546, 31}, {600, 36}, {700, 43}, {720, 45}, {1024, 45}};
    for (const auto& c : cases) {
        EXPECT_EQ(CellView::tableViewMarginForGroupedTableView(c.width), c.margin) << c.width;
        EXPECT_EQ(CellView::cellWidthForGroupedTableView(c.width), c.width - 2 * c.margin - 10) << c.width;
    }
}

TEST_F(ContentPageTest, KeyValueHeights) {
    // Fixed metric: title font 17 (line 21.25), value font 14 (line 17.5, 7 points a character).
    auto wide = table(600);
    // Eighty characters at 7 points need 560 points. That leaves no room for a key beside them at
    // a table width of 600, yet still fits on one line below it, so the height is 21.25 + 17.5 +
    // 10 = 48.75. An empty key gives the same sum because its line stays reserved.
    struct Case {
        const char* name;
        RCellPtr cell;
        double height;
    } cases[] = {
        {"short key and value side by side: the table's row", keyValue("Colour", "red"), 44},
        {"value too wide to sit beside the key: key over value", keyValue("Colour", std::string(80, 'x')), 21.25 + 17.5 + 10},
        {"no key: one title line reserved above the value", keyValue("", std::string(80, 'y')), 21.25 + 17.5 + 10},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyValueCell::cellHeight(*c.cell, *wide), c.height) << c.name;
    // A paragraph that wraps counts every line it wraps to: 20 words of four letters, three a line at 100
    // points (14 characters), make 7 lines, and two short paragraphs 2 more; nothing of the value is clipped.
    std::string words;
    for (int i = 0; i < 20; ++i) words += i ? " abcd" : "abcd";
    // This function reads paragraph marks as markup, so the string yields three paragraphs. A
    // cell's own value is character data instead and keeps its angle brackets as text.
    auto three = KeyValueCell::attributedString("<p>" + words + "</p><p>b</p><p>c</p>");
    // Three words with their two spaces are 14 characters, or 98 points, and just fit into 100.
    // The total is 7 + 1 + 1 = 9 lines, or 157.5 points.
    EXPECT_EQ(KeyValueCell::sizeForAttributedString(three, 100).height, 9 * 17.5);
    auto wrapped = keyValue("Notes", words);
    // A table of 110 leaves the value the same 100 points, so the 20 words again take 7 lines:
    // 21.25 + 122.5 + 10 = 153.75.
    EXPECT_EQ(KeyValueCell::cellHeight(*wrapped, *table(110)), 21.25 + 7 * 17.5 + 10)
        << "a wrapped value sits below its key with all its lines";
    // Empty text counts as no line at all, not as one blank line.
    EXPECT_EQ(KeyValueCell::numberOfLinesWithString(""), 0);
    EXPECT_EQ(KeyValueCell::numberOfLinesWithString("a\nb"), 2);
}

TEST_F(ContentPageTest, KeyValueValueIsDrawnWithoutDebugFrames) {
    auto view = CellFactory::createCellViewWithCell(keyValue("Material", "<b>steel</b>"), platform::UITableViewCellStyle::Default, "kv");
    auto kv = std::dynamic_pointer_cast<KeyValueCell>(view);
    ASSERT_TRUE(kv);
    EXPECT_FALSE(kv->valueView()->debugFrames());
    EXPECT_EQ(kv->valueView()->attributedText().plainText(), "<b>steel</b>") << "synced text is text, not markup";
    EXPECT_EQ(kv->keyLabel()->text(), "Material");
}

TEST_F(ContentPageTest, FactoriesAndTabletRows) {
    auto style = platform::UITableViewCellStyle::Default;
    EXPECT_EQ(CellFactory::createCellViewWithCell(keyValue("k", "v"), style, "")->className(), "KeyValueCell");
    EXPECT_EQ(CellFactory::createCellViewWithCell(textCell("t", "x"), style, "")->className(), "TextCell");
    EXPECT_EQ(CellFactory::createCellViewWithCell(htmlCell("h"), style, "")->className(), "HtmlCell");
    // The tablet has row classes of its own for key-value and text cells but shares the phone's
    // class for documents.
    EXPECT_EQ(CellFactoryIPad::createCellViewWithCell(keyValue("k", "v"), style, "")->className(), "KeyValueCellIPad");
    EXPECT_EQ(CellFactoryIPad::createCellViewWithCell(textCell("t", "x"), style, "")->className(), "TextCellIPad");
    EXPECT_EQ(CellFactoryIPad::createCellViewWithCell(htmlCell("h"), style, "")->className(), "HtmlCell");
    // A null cell gives a null view, not a blank row or a crash.
    EXPECT_FALSE(CellFactory::createCellViewWithCell(nullptr, style, ""));

    std::vector<RCellPtr> five{textCell("1", ""), textCell("2", ""), textCell("3", ""), textCell("4", ""), textCell("5", "")};
    auto page = std::make_shared<RCellPage>(std::nullopt, "More", std::vector<RCellGroupPtr>{
        group("A", {five[0], five[1]}), group("B", {five[2], five[3], five[4]})});
    // This cell has no value of its own and its action leads to a page of cells. On the tablet
    // such a cell spreads into the rows of that page.
    auto spreading = keyValue("Details", std::nullopt, std::make_shared<RPageAction>(page));
    EXPECT_EQ(CellFactoryIPad::numberOfRowsInCell(*spreading), 5);
    // Rows are numbered straight through the groups: A holds rows 0 and 1, B holds rows 2 to 4.
    // Row 2 is therefore the first cell of B, and row 5 is past the end and gives null.
    for (long row = 0; row < 5; ++row) EXPECT_EQ(CellFactoryIPad::cellForRow(row, spreading), five[size_t(row)]) << row;
    EXPECT_FALSE(CellFactoryIPad::cellForRow(5, spreading));
    auto single = keyValue("Colour", "red");
    // A cell without a page behind it is its own single row, and its key serves as the section
    // title.
    EXPECT_EQ(CellFactoryIPad::numberOfRowsInCell(*single), 1);
    EXPECT_EQ(CellFactoryIPad::cellForRow(0, single), single);
    EXPECT_EQ(CellFactoryIPad::titleForCell(*single), "Colour");
    EXPECT_EQ(CellFactoryIPad::titleForCell(*textCell("Title", "x")), "Title");
    // A document and a picture are one row each, the cell itself, under a section without a header text.
    for (const auto& shown : {htmlCell("h"), imageCell(7)}) {
        EXPECT_EQ(CellFactoryIPad::numberOfRowsInCell(*shown), 1) << shown->className();
        EXPECT_EQ(CellFactoryIPad::cellForRow(0, shown), shown) << shown->className();
        EXPECT_FALSE(CellFactoryIPad::cellForRow(1, shown)) << shown->className();
        EXPECT_EQ(CellFactoryIPad::titleForCell(*shown), "") << shown->className();
    }
}

TEST_F(ContentPageTest, TabletHeightsOfDocumentsAndPictures) {
    // The tablet's lists take a row's height from its view: a document a standard row while it loads, then its
    // own height at the list's width (more lines, so higher, at a narrower width).
    std::string text;
    // Sixty sentences of 47 characters make 2820 characters, enough to wrap onto many lines at
    // either width. A short text could fit one line at both and make the comparison below
    // meaningless.
    for (int i = 0; i < 60; ++i) text += "Come and try the tools in our workshop corner. ";
    auto document = htmlCell(text);
    auto view = CellFactoryIPad::createCellViewWithCell(document, platform::UITableViewCellStyle::Default, "html");
    EXPECT_EQ(view->heightForCellWidth(600), 44);
    turn();
    turn();
    auto html = std::dynamic_pointer_cast<HtmlCell>(view);
    // The heights below mean something only once the load has ended. Until then both widths would
    // answer with the standard 44.
    ASSERT_TRUE(html && html->isLoaded());
    double wide = view->heightForCellWidth(600), narrow = view->heightForCellWidth(300);
    EXPECT_GT(wide, 44);
    EXPECT_GT(narrow, wide);
    // A picture: a standard row until it is there.
    auto picture = CellFactoryIPad::createCellViewWithCell(imageCell(7), platform::UITableViewCellStyle::Default, "image");
    EXPECT_EQ(picture->heightForCellWidth(600), 44);
}

// A picture row shows nothing while its picture loads, the picture once it is in, and the bundle's "no image"
// picture, as the article rows do, when the bytes are no picture (a damaged file): never an empty row.
TEST_F(ContentPageTest, APictureRowWhosePictureDoesNotDecodeShowsTheNoImagePicture) {
    // Encoding a real 30 by 20 bitmap gives bytes that surely decode.
    auto png = platform::UIImagePNGRepresentation(
        platform::UIImage::imageWithBitmap(platform::Bitmap{30, 20, std::vector<uint32_t>(30u * 20u, 0xff2e86c1u)}));
    // The bytes begin with a genuine PNG signature, so a check of the file's first bytes would
    // accept them. The failure shows up when the picture is decoded.
    const std::string damaged = "\x89PNG\r\n\x1a\n cut short";
    auto placeholder = platform::UIImage::imageNamed("no_image.png");
    // Without the bundle's picture the comparisons below would have nothing to compare with, so
    // the test stops here.
    ASSERT_TRUE(placeholder);
    enum class Shown { Nothing, ThePicture, NoImage };
    struct Case {
        const char* name;
        std::optional<ZDRData> bytes;  // none: the picture is not in yet
        Shown shown;
    } cases[] = {
        {"not in yet", std::nullopt, Shown::Nothing},
        {"a picture", ZDRData::copyOf(std::span<const uint8_t>(png)), Shown::ThePicture},
        {"damaged bytes", ZDRData::copyOf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size())),
         Shown::NoImage},
    };
    uint32_t id = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = std::make_shared<ImageCell>();
        view->setFrame(CGRectMake(0, 0, 320, 80));
        // Setting the cell is what gives the view its aggregate image, so it has to come before
        // the bytes are handed over. Each case takes a fresh number (901, 902, 903), so no case
        // can pick up the picture of another.
        view->setCell(imageCell(++id));
        ASSERT_TRUE(view->aggregateImage());
        if (c.bytes) view->aggregateImage()->setImage(std::make_shared<const RImage>(*c.bytes), id, false);
        turn();
        auto shown = view->pictureView()->image();
        switch (c.shown) {
        case Shown::Nothing: EXPECT_FALSE(shown); break;
        case Shown::ThePicture:
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->size(), view->aggregateImage()->image()->image()->size());
            // The sizes must differ, or the check above could pass while the placeholder was
            // showing.
            EXPECT_FALSE(shown->size() == placeholder->size());
            break;
        case Shown::NoImage:
            ASSERT_TRUE(shown);
            // Size and pixels are both compared, so another picture of the same size would not
            // pass.
            EXPECT_EQ(shown->size(), placeholder->size());
            EXPECT_EQ(shown->bitmap().pixels, placeholder->bitmap().pixels);
            break;
        }
    }
}

TEST_F(ContentPageTest, HtmlCellGivenAnotherCellWhileLoadingShowsTheNewCellsDocument) {
    auto view = std::make_shared<HtmlCell>();
    view->setFrame(CGRectMake(0, 0, 300, 44));
    auto first = htmlCell("first document"), second = htmlCell("second document");
    view->setCell(first);
    // Layout starts the load, as the next check shows. Without it the second cell would simply
    // replace one that had never begun loading.
    view->layoutIfNeeded();
    EXPECT_TRUE(view->isLoading());
    view->setCell(second);  // before the first load ends
    view->layoutIfNeeded();
    turn();
    turn();
    EXPECT_TRUE(view->isLoaded());
    EXPECT_EQ(view->cell(), second);
    // Both searches are needed: the new text has to be there and the old text has to be gone, so a
    // late result of the first load can't be shown or mixed in.
    EXPECT_NE(view->webView()->text().find("second document"), std::string::npos) << view->webView()->text();
    EXPECT_EQ(view->webView()->text().find("first document"), std::string::npos);
    EXPECT_EQ(view->webView()->currentURL(), ContentLinkPolicy::kServerContentBaseURL);
    auto rows = table(320);
    // The static height has no view to measure, so it answers with what a view found for that same
    // cell once its document had loaded. A cell whose load was replaced has no such height and
    // gets the table's row height of 44.
    EXPECT_EQ(HtmlCell::cellHeight(*second, *rows), view->cellHeight());
    EXPECT_EQ(HtmlCell::cellHeight(*first, *rows), 44) << "no view finished the first cell";
}

TEST_F(ContentPageTest, CellPageSectionsRowsAndActions) {
    auto action = std::make_shared<RecordingAction>();
    auto page = std::make_shared<RCellPage>(std::string("p1"), std::string("Technical data"), std::vector<RCellGroupPtr>{
        group("Dimensions", {keyValue("Width", "20 cm"), keyValue("Height", "30 cm", action), textCell("Note", "Fragile")}),
        group("Empty", {})});
    auto screen = open(page, 17);
    auto& table = *screen->tableView();
    EXPECT_EQ(screen->title(), "Technical data");
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(0), 3);
    // A group without cells still keeps its section, so section numbers go on matching group
    // numbers.
    EXPECT_EQ(table.numberOfRowsInSection(1), 0);
    EXPECT_EQ(screen->titleForHeaderInSection(table, 0), std::optional<std::string>("Dimensions"));
    // Follows the table's own order: the screen is asked first whether the row may be selected,
    // and didSelect is called with the path it returns. A refusal ends the tap there.
    auto tap = [&](long row) {
        auto path = NSIndexPath::indexPathForRow(row, 0);
        if (auto chosen = screen->willSelectRowAtIndexPath(table, path)) screen->didSelectRowAtIndexPath(table, *chosen);
    };
    tap(0);  // no action: nothing
    EXPECT_TRUE(action->triggered.empty());
    tap(1);
    // The article number given to open() travels through the query to the action. Comparing the
    // whole list also proves that the action ran once.
    EXPECT_EQ(action->triggered, std::vector<uint32_t>{17});
    EXPECT_FALSE(screen->hiddenGestures());
}

TEST_F(ContentPageTest, TextPageHeights) {
    useConfigBody("<catalog><font name=\"articleDetailPreviewFont\" type=\"systemFont\" size=\"16\"/></catalog>");
    // 16 points: a line of 20, 8 points a character; a 320-point table leaves 256, 32 characters a line.
    struct Case {
        size_t characters;
        double height;
    } cases[] = {{90, 3 * 20 + 8 + 4}, {10, 32}, {1, 32}};
    // Ninety characters fill lines of 32, 32 and 26, so 3 * 20 + 12 = 72. Ten characters or one
    // take a single line, 20 + 12 = 32.
    for (const auto& c : cases)
        EXPECT_EQ(PageViewController::textPageHeight(std::string(c.characters, 'w'), 320, 10), c.height) << c.characters;
    // At 8 points a line is 10 high, so one line would give 10 + 12 = 22, which is raised to the
    // minimum.
    useConfigBody("<catalog><font name=\"articleDetailPreviewFont\" type=\"systemFont\" size=\"8\"/></catalog>");
    EXPECT_EQ(PageViewController::textPageHeight("one line", 320, 10), 30) << "never below 30";
}

TEST_F(ContentPageTest, HtmlPageRowFollowsItsContentAndLinksLeaveOnlyAfterConfirming) {
    auto page = std::make_shared<RHtmlPage>(std::nullopt, std::string("About us"), paragraphs({"We sell tools.", "Since 1900."}));
    auto screen = open(page);
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 1);
    // Asking for the cell is what brings the web view into the row, so this comes before the turn
    // that loads the document.
    screen->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0));
    turn();
    auto web = screen->webView();
    EXPECT_EQ(web->currentURL(), ContentLinkPolicy::kServerContentBaseURL);
    // The row takes the largest of three heights: 30, the fitted document plus 16, and the table's
    // own row height. The web view's height must be read after loading, since it follows the
    // content.
    EXPECT_EQ(screen->heightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)),
              std::max({30.0, web->frame().size.height + 16, table.rowHeight()}));
    EXPECT_GT(web->frame().size.height, 1) << "fitted to its content";

    // A file link is dropped without asking. The web link after it raises the question, and the
    // address goes to the application once "Open" is pressed.
    web->tapLink("file:///etc/passwd");
    EXPECT_FALSE(platform::UIAlertBase::topAlert());
    web->tapLink("https://example.org/tools");
    EXPECT_EQ(web->currentURL(), ContentLinkPolicy::kServerContentBaseURL) << "nothing loads inside the page";
    auto alert = platform::UIAlertBase::topAlert();
    ASSERT_TRUE(alert);
    alert->pressButton(alert->indexOfButtonWithTitle("Open"));
    // Time has to pass after the button press before the opened address is checked.
    advance(1);
    EXPECT_EQ(platform::UIApplication::shared().openedURLs(), std::vector<std::string>{"https://example.org/tools"});
}

TEST_F(ContentPageTest, HtmlPageFullScreenShowsNoTable) {
    useConfigBody("<boolean name=\"htmlPagesFullScreen\" value=\"true\"/>");
    auto page = std::make_shared<RHtmlPage>(std::nullopt, std::string("About us"), paragraphs({"We sell tools."}));
    auto screen = open(page);
    EXPECT_TRUE(screen->htmlFullScreen());
    // The web view takes the table's place directly in the screen's view. Code that works with
    // this screen must expect a null table in this mode.
    EXPECT_FALSE(screen->tableView());
    EXPECT_EQ(screen->webView()->superview(), screen->view());
    EXPECT_EQ(screen->webView()->currentURL(), ContentLinkPolicy::kServerContentBaseURL);
}

// A link to a page the catalogue does not hold (an information record the stores lack, or no page at all) opens a
// screen that says so, rather than an empty untitled table; a page that is there has no such note.
TEST_F(ContentPageTest, APageTheCatalogueDoesNotHoldSaysSo) {
    const platform::NavigatorQuery unknownInformation{{"informationIdentifier", platform::Value(int64_t(404))}};
    // Two ways to miss a page: a number no store knows, and a query that names nothing. The
    // screens are built by hand because open() puts a page into the query.
    for (const auto& query : {unknownInformation, platform::NavigatorQuery{}}) {
        auto screen = std::make_shared<PageViewController>();
        screen->initWithNavigatorURL("catalog/article/detail/information", query);
        screen->setServices(ScreenServices().withNavigation(handed));
        makeWindow()->setRootViewController(platform::UINavigationController::withRoot(screen));
        turn();
        EXPECT_FALSE(screen->page());
        EXPECT_EQ(screen->tableView()->numberOfSections(), 0);
        ASSERT_TRUE(screen->missingNote()) << query.size();
        EXPECT_EQ(screen->missingNote()->text(), ZDRLocalizedString("content_page_missing"));
        // A lookup that finds no entry could hand back the key itself, and the check above would
        // still pass because both sides would be the key. This one rules that out.
        EXPECT_NE(screen->missingNote()->text(), "content_page_missing") << "the bundle's tables hold the text";
        // The note sits inside a container view, and that container is the table's footer, so it
        // shows even though the table has no sections.
        EXPECT_EQ(screen->tableView()->tableFooterView(), screen->missingNote()->superview());
    }
    EXPECT_FALSE(open(std::make_shared<RTextPage>(std::string("p"), std::string("Note"), "Text"))->missingNote());
}

TEST_F(ContentPageTest, AboutPageGesturesOnlyWithTheDebugFlag) {
    auto about = std::make_shared<RTextPage>(std::string("about"), std::string("About"), "Version 1");
    auto screen = open(about);
    // No application configuration here: the debug flag is off, so nothing is installed.
    EXPECT_FALSE(screen->hiddenGestures());
}

}  // namespace

// A value too long to sit beside its key wraps below it within the room right of the icon, as the key does,
// instead of running over the icon; without an icon it takes the row's width less its margins. The row's height
// holds every line of it.
TEST_F(ContentPageTest, AKeyValueRowsWrappedValueKeepsRightOfItsIcon) {
    std::string words;
    // Thirty words of four letters make 149 characters, about 1043 points at 7 points each, so the
    // value has to wrap in a row of 320 with or without the icon.
    for (int i = 0; i < 30; ++i) words += i ? " abcd" : "abcd";
    struct Case {
        const char* name;
        std::optional<uint32_t> icon;
        std::string key;
        double left;  // where the value may start at the least
    } cases[] = {{"icon, key over value", 9, "Hinweis", 46}, {"icon, no key", 9, "", 46}, {"no icon", std::nullopt, "Hinweis", 5}};
    auto rows = table(320);
    for (const auto& c : cases) {
        auto model = keyValue(c.key, words, nullptr, c.icon);
        auto view = std::dynamic_pointer_cast<KeyValueCell>(
            CellFactory::createCellViewWithCell(model, platform::UITableViewCellStyle::Default, "kv"));
        ASSERT_TRUE(view) << c.name;
        // The height comes from the model alone, before the view is laid out. The checks below
        // then hold the two calculations together: if the layout wrapped to more lines than the
        // height allowed for, the value's lower edge would pass the row's.
        const double height = KeyValueCell::cellHeight(*model, *rows);
        view->setFrame(CGRectMake(0, 0, 320, height));
        view->layoutIfNeeded();
        view->layoutCellForWidth(320);
        const auto value = view->valueView()->frame();
        // The value has to stay between its left bound and 315, which is 5 short of the row's end.
        // Beside an icon that leaves at most 315 - 46 = 269 points, without one 310.
        EXPECT_GE(value.origin.x, c.left) << c.name;
        EXPECT_LE(CGRectGetMaxX(value), 315) << c.name;
        EXPECT_LE(CGRectGetMaxY(value), height) << c.name << ": every line within the row";
        EXPECT_EQ(view->valueView()->attributedText().plainText(), words) << c.name;
    }
}
