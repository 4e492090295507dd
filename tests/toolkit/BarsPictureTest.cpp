/*
 * Lays out a bar of spaced items above a grid of coloured tiles, draws both into a picture file
 * and then checks the resulting frames. The tile sizes and margins come from a small catalogue
 * loaded first, and the shelves from a shared source that the fixture clears afterwards. A driver
 * supplies the window and runs the screenshot command; the frames are read after that command has
 * run.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include "ToolkitTestSupport.h"
#include "platform/ui/Driver.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/ContainerView.h"
#include "toolkit/ZDRIconButton.h"
#include "toolkit/ZDRSimpleBar.h"

using platform::CGRectMake;
using platform::UIColor;
using platform::UILabel;
using platform::UIView;

namespace {

// A department tile as the catalogue's grid shows it: a coloured square with its name under it.
class BarsGridView : public UIView {
public:
    // The children have fixed frames that suit a cell of 90 by 120: the square has 10 points on
    // either side (10 + 70 + 10), and the label starts 8 points below the square's lower edge (8 +
    // 70 + 8 = 86). The view itself is given no frame here, as placing it is left to the
    // container.
    BarsGridView(const std::string& name, platform::UIColorPtr color) {
        tile_ = std::make_shared<UIView>(CGRectMake(10, 8, 70, 70));
        tile_->setBackgroundColor(std::move(color));
        tile_->layer()->setCornerRadius(8);
        addSubview(tile_);
        label_ = std::make_shared<UILabel>(CGRectMake(0, 86, 90, 24));
        label_->setText(name);
        label_->setTextAlignment(platform::NSTextAlignment::Center);
        label_->setBackgroundColor(UIColor::clearColor());
        addSubview(label_);
        setBackgroundColor(UIColor::whiteColor());
        layer()->setCornerRadius(6);
    }
    std::string className() const override { return "DepartmentGridView"; }

private:
    std::shared_ptr<UIView> tile_;
    std::shared_ptr<UILabel> label_;
};

class BarsShelfImageView : public UIView {
public:
    BarsShelfImageView() : UIView(CGRectMake(0, 0, 320, 12)) { setBackgroundColor(UIColor::colorWithRed(0.55, 0.38, 0.22)); }
    std::string className() const override { return "ShelfImageView"; }
};

class BarsShelves : public ContainerShelfSource {
public:
    bool isImageAvailable() override { return true; }
    double shelfOffset() override { return 118; }
    // Makes a new view for each call. A view has one superview, so two rows could not share a
    // single shelf view.
    std::shared_ptr<UIView> shelf() override { return std::make_shared<BarsShelfImageView>(); }
};

class BarsPictureTest : public toolkittest::ToolkitTest {
protected:
    // The current source is static and would outlive the case, giving shelves to containers in
    // later ones. It is cleared before the base class tears down.
    void TearDown() override {
        ContainerShelfSource::setCurrent(nullptr);
        ToolkitTest::TearDown();
    }
};

// A simple bar over a grid container with shelves, in a window of the driver, drawn by its "screenshot" command
// to "bars-and-grid.png".
TEST_F(BarsPictureTest, TheSimpleBarAndTheGridContainerAreDrawn) {
    loadBody(R"(<catalog>
        <color name="containerBackgroundColor" red="236" green="240" blue="241"/>
        <float name="containerViewWidth" value="90"/><float name="containerViewHeight" value="120"/>
        <float name="containerViewMarginTop" value="5"/><float name="containerViewMarginRight" value="5"/>
        <float name="containerViewMarginBottom" value="5"/><float name="containerViewMarginLeft" value="5"/>
        </catalog>)");
    ContainerShelfSource::setCurrent(std::make_shared<BarsShelves>());
    // The driver writes to these streams, so its error text can be shown if the picture is not
    // made.
    std::ostringstream out, err;
    platform::Driver driver(out, err);
    driver.runLine("window 320 480");
    auto window = driver.window();

    auto bar = std::make_shared<ZDRSimpleBar>(CGRectMake(0, 0, 320, 44));
    auto background = std::make_shared<UIView>();
    background->setBackgroundColor(UIColor::colorWithRed(0.17, 0.24, 0.31));
    bar->setBackgroundView(background);
    auto back = std::make_shared<ZDRIconButton>(CGRectMake(0, 0, 44, 36));
    back->setBackgroundColor(UIColor::colorWithRed(0.2, 0.6, 0.86));
    auto title = std::make_shared<UILabel>(CGRectMake(0, 0, 120, 24));
    title->setText("Catalogue");
    title->setTextColor(UIColor::whiteColor());
    title->setBackgroundColor(UIColor::clearColor());
    title->setTextAlignment(platform::NSTextAlignment::Center);
    auto basket = std::make_shared<ZDRIconButton>(CGRectMake(0, 0, 44, 36));
    basket->setBackgroundColor(UIColor::colorWithRed(0.9, 0.49, 0.13));
    // An absolute spacing takes its own points, and the relative ones divide what is left by
    // weight. With two of weight 1, each gets 100 / 2 = 50, so the title starts at 6 + 44 + 50 =
    // 100 and the basket at 100 + 120 + 50 = 270.
    bar->setItems({ZDRSimpleBarItem::initWithAbsoluteSpacing(6), ZDRSimpleBarItem::initWithContentView(back),
                   ZDRSimpleBarItem::initWithRelativeSpacing(1), ZDRSimpleBarItem::initWithContentView(title),
                   ZDRSimpleBarItem::initWithRelativeSpacing(1), ZDRSimpleBarItem::initWithContentView(basket),
                   ZDRSimpleBarItem::initWithAbsoluteSpacing(6)});
    window->addSubview(bar);

    auto grid = std::make_shared<ContainerView>(CGRectMake(0, 44, 320, 436));
    // Four tiles of 90 would need 360 of the 320 points, so a row holds three and five tiles fill
    // two rows.
    const std::pair<const char*, uint32_t> departments[] = {{"Tools", 0xc0392b}, {"Garden", 0x27ae60}, {"Kitchen", 0x2980b9},
                                                            {"Lighting", 0xf39c12}, {"Paint", 0x8e44ad}};
    for (const auto& [name, rgb] : departments) {
        // Splits the packed colour into bytes and scales them to 0 to 1: 0xc0392b gives 192, 57
        // and 43, so red is 192 / 255, about 0.75.
        auto color = UIColor::colorWithRed(((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
        // Inserting at the current count appends the tile, which keeps the order of the table
        // above.
        grid->insertChildview(std::make_shared<BarsGridView>(name, color), long(grid->childViews().size()));
    }
    window->addSubview(grid);
    auto path = toolkittest::pictureDir() + "/bars-and-grid.png";
    // A picture left by an earlier run would satisfy the existence check even if nothing was drawn
    // now.
    std::filesystem::remove(path);
    driver.runLine("screenshot " + path);
    EXPECT_TRUE(std::filesystem::exists(path)) << err.str();

    // Bar: 320 − 6 − 44 − 120 − 44 − 6 = 100 shared by two spacers: the title at 100, the basket at 270.
    EXPECT_EQ(back->frame(), CGRectMake(6, 4, 44, 36));
    // Items are centred in the height of 44: (44 - 24) / 2 = 10 for the title and (44 - 36) / 2 =
    // 4 for the buttons.
    EXPECT_EQ(title->frame(), CGRectMake(100, 10, 120, 24));
    EXPECT_EQ(basket->frame(), CGRectMake(270, 4, 44, 36));
    // Grid: the worked numbers, two rows, each with a shelf.
    auto cells = grid->childViews();
    int shelves = 0;
    // Shelves are listed among the child views together with the tiles, so they have to be picked
    // out by kind.
    for (const auto& v : cells) shelves += ContainerView::isShelf(*v) ? 1 : 0;
    EXPECT_EQ(shelves, 2);
    EXPECT_DOUBLE_EQ(grid->contentSize().height, 5 + 145 + 130 + 5);
}

}  // namespace
