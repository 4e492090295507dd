/*
 * Builds toolbars from comma-separated name lists and checks the items, tags, icons, addresses and
 * delegate calls that result. An item's tag equals its position in the bar, counting spaces and
 * dividers, and it ties the parts together: helpers find a button by it, and a recording delegate
 * writes it beside the name of the call received. Configuration is loaded before a bar is made,
 * and a bar's buttons may be replaced later when the basket total changes. The back button is
 * checked separately, against a navigation stack held by the shared navigator.
 */
#include <gtest/gtest.h>
#include "ToolkitTestSupport.h"
#include "config/ZDRToolbar.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/URLNavigator.h"

using namespace platform;
using config::ZDRBackButton;
using config::ZDRToolbar;

namespace {

// Stands in for the screen that owns the toolbar: each callback adds its name and the sender's
// tag, such as "back 2", so one comparison checks calls, senders and order together.
class ToolbarRecorder : public config::ZDRToolbarDelegate {
public:
    std::vector<std::string> messages;
    void record(const char* name, Object& sender) {
        long tag = 0;
        // A sender can be a view, such as a coloured button, or a bar item, such as a plain one.
        // The two are unrelated types, so both casts are tried; a sender of neither kind is
        // recorded with tag 0.
        if (auto view = dynamic_cast<UIView*>(&sender)) tag = view->tag();
        if (auto item = dynamic_cast<UIBarItem*>(&sender)) tag = item->tag();
        messages.push_back(std::string(name) + " " + std::to_string(tag));
    }
    void back(Object& s) override { record("back", s); }
    void home(Object& s) override { record("home", s); }
    void showPopover(Object& s) override { record("showPopover", s); }
    void navigate(Object& s) override { record("navigate", s); }
    void showSearch(Object& s) override { record("showSearch", s); }
};

// What each item of the toolbar is: "flex", "fixed", "divider", "button <tag>", "item <tag>" or "search <tag>".
std::vector<std::string> kinds(const ZDRToolbar& toolbar) {
    std::vector<std::string> out;
    // Spaces are recognised by their system item and the rest by the type of their custom view. An
    // item with neither is a plain one and is reported as "item".
    for (const auto& item : toolbar.items()) {
        if (item->systemItem() == UIBarButtonSystemItem::FlexibleSpace) out.push_back("flex");
        else if (item->systemItem() == UIBarButtonSystemItem::FixedSpace) out.push_back("fixed " + std::to_string(int(item->width())));
        else if (std::dynamic_pointer_cast<UIButton>(item->customView())) out.push_back("button " + std::to_string(item->tag()));
        else if (std::dynamic_pointer_cast<UISearchBar>(item->customView())) out.push_back("search " + std::to_string(item->tag()));
        else if (std::dynamic_pointer_cast<UIImageView>(item->customView())) out.push_back("divider");
        else out.push_back("item " + std::to_string(item->tag()));
    }
    return out;
}

std::shared_ptr<UIButton> buttonOf(const ZDRToolbar& toolbar, const std::string& name) {
    // Works because a tag is also an index into the items. An unknown name throws from at(), and a
    // name whose item is not a button gives null. Look the button up again after the basket total
    // changes, as the old one is replaced.
    long tag = toolbar.buttonNameToButtonTag().at(name);
    return std::dynamic_pointer_cast<UIButton>(toolbar.items()[static_cast<size_t>(tag)]->customView());
}

class ToolbarTest : public toolkittest::ToolkitTest {
protected:
    void TearDown() override {
        // The navigator is shared by the whole process, so controllers left in it by one test
        // would still be there in the next.
        URLNavigator::shared().removeAllViewControllers();
        toolkittest::ToolkitTest::TearDown();
    }
    // The argument names the configuration entry that holds the list of items. Bars made in the
    // same test share one recorder, so their messages add up in one list.
    std::shared_ptr<ZDRToolbar> toolbar(const std::string& configuration = "bar") {
        auto bar = ZDRToolbar::make(CGRectMake(0, 0, 320, 44), configuration);
        bar->setButtonDelegate(recorder);
        return bar;
    }
    std::shared_ptr<ToolbarRecorder> recorder = std::make_shared<ToolbarRecorder>();
};

TEST_F(ToolbarTest, ItemsTagsAndDividers) {
    struct Case {
        const char* names;
        bool divider;
        std::vector<std::string> kinds;
    };
    // A divider takes three positions: a fixed space of -10, the picture and another -10. After
    // "shop" at 0 these fill 1 to 3, the spacer takes 4 and "basket" gets tag 5. Without a divider
    // picture the tags simply count the names.
    const Case cases[] = {
        {"shop,spacer,basket", true, {"button 0", "fixed -10", "divider", "fixed -10", "flex", "button 5"}},
        {"account,info,more", true, {"button 0", "fixed -10", "divider", "fixed -10", "button 4", "button 5"}},
        {"account,info,more", false, {"button 0", "button 1", "button 2"}},
    };
    for (const auto& c : cases) {
        loadBody(std::string("<boolean name=\"useColoredIcons\" value=\"true\"/><string name=\"bar\" value=\"") + c.names +
                 "\"/>" + (c.divider ? "<string name=\"toolbarDivider\" value=\"toolbarDivider.png\"/>" : ""));
        auto bar = toolbar();
        EXPECT_EQ(kinds(*bar), c.kinds) << c.names << (c.divider ? " with divider" : "");
    }
    // Uses the configuration from the last case, the one without a divider, so the tags run 0, 1,
    // 2.
    EXPECT_EQ(toolbar()->buttonNameToButtonTag(), (std::map<std::string, long>{{"account", 0}, {"info", 1}, {"more", 2}}));
}

TEST_F(ToolbarTest, ButtonsReportToTheDelegate) {
    loadBody(R"(<boolean name="useColoredIcons" value="true"/><string name="bar" value="logo,shop,back,basket,info,searchbar"/>)");
    auto bar = toolbar();
    for (const char* name : {"logo", "shop", "back", "basket", "info"})
        buttonOf(*bar, name)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Five buttons are pressed and four messages arrive: the logo, tag 0, reports nothing. The
    // shop button asks for home, and the basket and info buttons both ask for a popover.
    EXPECT_EQ(recorder->messages, (std::vector<std::string>{"home 1", "back 2", "showPopover 3", "showPopover 4"}));
    EXPECT_TRUE(buttonOf(*bar, "shop")->isSelected());

    // The search field opens the search and is never edited in the bar.
    auto field = std::dynamic_pointer_cast<UISearchBar>(bar->items()[5]->customView());
    ASSERT_TRUE(field);
    // The search field is put into a window before it is asked for focus, since a view outside a
    // window cannot become first responder anyway and the refusal would prove nothing.
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->addSubview(bar);
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_EQ(recorder->messages.back(), "showSearch 5");

    bar->hideBackButton(true);
    // Hiding is observed through the enabled state; the button keeps its place in the bar, so the
    // other tags do not shift.
    EXPECT_FALSE(buttonOf(*bar, "back")->isEnabled());
    bar->hideBackButton(false);
    EXPECT_TRUE(buttonOf(*bar, "back")->isEnabled());
}

TEST_F(ToolbarTest, PlainItemsWithoutColouredIcons) {
    loadBody(R"(<string name="bar" value="shop,account"/>)");
    auto bar = toolbar();
    EXPECT_EQ(kinds(*bar), (std::vector<std::string>{"item 0", "item 1"}));
    // Without coloured icons the items are pressed directly and have no button inside. The shop
    // item then reports navigate, where the coloured shop button reports home.
    for (auto& item : bar->items()) item->press();
    EXPECT_EQ(recorder->messages, (std::vector<std::string>{"navigate 0", "showPopover 1"}));
}

TEST_F(ToolbarTest, IconNamesAndUrls) {
    loadBody(R"(<string name="bar" value="shop,logo,searchbar"/>)");
    auto bar = toolbar();
    EXPECT_EQ(bar->iconNameForButton("shop", UIControlStateNormal), "shop.png");
    // Addresses are looked up by tag. The bar has tags 0 to 2, so -1 and 9 lie outside on either
    // side and must give no value instead of reading past the items.
    EXPECT_EQ(bar->urlForButton(0), "????://shop");
    EXPECT_EQ(bar->urlForButton(1), std::nullopt);  // the logo has no tab
    EXPECT_EQ(bar->urlForButton(2), "????://search");
    EXPECT_EQ(bar->urlForButton(-1), std::nullopt);
    EXPECT_EQ(bar->urlForButton(9), std::nullopt);

    loadBody(R"(<string name="toolbarIconFormat" value="tb_%@"/><string name="toolbarIconStateSelected" value="_on"/>
                <string name="toolbarIconStateReserved" value="_r"/><info><string name="URLscheme" value="demo"/></info>
                <string name="bar" value="info,more"/>)");
    bar = toolbar();
    // The name is built from the format, the state's suffix and ".png": "tb_%@" with "shop" and
    // "_on" gives "tb_shop_on.png". A state without a configured suffix, such as disabled, gets
    // the normal name. The lookup goes by name, so "shop" works although this bar does not contain
    // it.
    EXPECT_EQ(bar->iconNameForButton("shop", UIControlStateSelected), "tb_shop_on.png");
    EXPECT_EQ(bar->iconNameForButton("shop", UIControlStateNormal), "tb_shop.png");
    EXPECT_EQ(bar->iconNameForButton("shop", ZDRToolbar::kControlStateReserved), "tb_shop_r.png");
    EXPECT_EQ(bar->iconNameForButton("shop", UIControlStateDisabled), "tb_shop.png");
    EXPECT_EQ(bar->urlForButton(0), "demo://info/overview");
    EXPECT_EQ(bar->urlForButton(1), "demo://more");

    // A state whose picture the bundle lacks shows the normal picture, not none.
    std::filesystem::copy_file(toolkittest::demoBundleDir() + "/shop.png", fixtureDir() / "tb_shop.png");
    // The bundle now points at a directory with just the normal picture in it, so the selected
    // icon has to fall back.
    Bundle::setMainBundlePath(fixtures.path());
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    bar->setIcon("shop", *button, true);
    auto normal = button->imageForState(UIControlStateNormal);
    ASSERT_TRUE(normal);
    EXPECT_EQ(button->imageForState(UIControlStateSelected), normal);  // "tb_shop_on.png" is not there
    ASSERT_TRUE(button->imageForState(UIControlStateHighlighted));  // no suffix: the same file
    EXPECT_EQ(button->imageForState(UIControlStateHighlighted)->pngData(), normal->pngData());
}

TEST_F(ToolbarTest, DemoToolbarWithBasketTotal) {
    loadConfig("demoShop");
    auto bar = toolbar("mainToolbar");
    // The names take positions 0, 4, 8 and 9; the two dividers fill 1 to 3 and 5 to 7. That is why
    // the basket, the last name, has tag 9 in the checks below.
    EXPECT_EQ(kinds(*bar), (std::vector<std::string>{"button 0", "fixed -10", "divider", "fixed -10", "flex", "fixed -10",
                                                     "divider", "fixed -10", "search 8", "button 9"}));
    auto basket = buttonOf(*bar, "basket");
    ASSERT_TRUE(basket);
    // The basket icon leaves room on its right for the total ("0.-" at first).
    auto icon = basket->imageForState(UIControlStateNormal);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), CGSizeMake(80, 30));
    EXPECT_EQ(basket->frame().size.width, 80);
    EXPECT_EQ(basket->frame().size.height, 44);

    bar->updateBasketTotal("12.50");
    auto updated = buttonOf(*bar, "basket");
    // A new total puts a new button in the bar. It must take over the tag and the delegate
    // connection of the old one, which the press below confirms.
    EXPECT_NE(updated, basket);
    EXPECT_EQ(updated->tag(), 9);
    updated->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(recorder->messages, (std::vector<std::string>{"showPopover 9"}));

    // While an order is edited the basket asks for its own icon, which the demo bundle lacks: the basket's icon
    // stands in, with the total on it.
    host->pendingOrder = true;
    bar->updateBasketTotal("3.00");
    auto editing = buttonOf(*bar, "basket")->imageForState(UIControlStateNormal);
    ASSERT_TRUE(editing);
    EXPECT_EQ(editing->size(), CGSizeMake(80, 30));

    host->pendingOrder = false;
    bar->updateBasketTotal("12.50");
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 44));
    window->setBackgroundColor(UIColor::colorWithRed(0.55, 0.6, 0.65, 1));
    window->addSubview(bar);
    UIView::runUpdatePass();
    EXPECT_EQ(bar->buttonFrame(0).size.width, buttonOf(*bar, "shop")->frame().size.width);
    // Position 5 is a fixed space, not a button, so its frame is reported as empty.
    EXPECT_EQ(bar->buttonFrame(5), CGRectZero);
    auto picture = window->snapshotImage(2);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(toolkittest::pictureDir() + "/toolbar.png"));
}

TEST_F(ToolbarTest, BackButton) {
    // The title comes from the localisation bundle, so that has to be set before the button is
    // made.
    ZDRLocalization::sharedLocalization().setBundle(Bundle::bundleWithPath(toolkittest::demoBundleDir()));
    auto button = ZDRBackButton::make(0);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "Back");
    // Bold 12 points: 4 characters of 0.6 × 12, plus 1.5 × the cap width 14.
    EXPECT_DOUBLE_EQ(button->frame().size.width, 4 * 7.2 + 21);
    button->setText(std::string(40, 'x'), 14);
    // 40 characters at 14 points would need 40 × 8.4 + 21 = 357 points; the width is capped at
    // 160.
    EXPECT_EQ(button->frame().size.width, 160);

    auto first = std::make_shared<UIViewController>();
    auto second = std::make_shared<UIViewController>();
    auto third = std::make_shared<UIViewController>();
    auto navigation = UINavigationController::withRoot(first);
    // The button is given no controller of its own, so the stack must be the navigator's root
    // before the press. With three controllers on it, one press goes back to the second, while
    // home() goes back from the third straight to the first.
    URLNavigator::shared().setRootViewController(navigation);
    navigation->pushViewController(second, false);
    navigation->pushViewController(third, false);
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(navigation->topViewController(), second);
    navigation->pushViewController(third, false);
    button->home();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(ZDRBackButton::make(1)->backgroundImageForState(UIControlStateNormal));
}

}  // namespace
