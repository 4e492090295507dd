// Tab titles fitted to their tabs: an amount keeps its currency, and the titles of a bar share one size.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/TabTitleFit.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITabBarController.h"

using namespace platform;

namespace {

class TabTitleFitTest : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        uitest::usePangoText();  // the widths of the fonts the pictures are drawn with
    }
};

// The basket's total as the German (Swiss-style and German-style), English and French shops write it, in the
// phone's tab bar (56 points for a title) and a wider tab (60 points).
TEST_F(TabTitleFitTest, AnAmountKeepsItsCurrencyAndShrinksOrLosesItsThousandsSeparatorsInstead) {
    const std::string nnbsp = "\u202f";
    const struct {
        std::string title;
        double width;
        std::string shown;
        double pointSize;
    } cases[] = {
        {"Euro 999.99", 56, "Euro 999.99", 8},
        {"Euro 1’214.33", 56, "Euro 1’214.33", 7},
        {"Euro 1.214,33", 56, "Euro 1.214,33", 7},
        {"Euro 1,214.33", 56, "Euro 1,214.33", 7},
        {"Euro 1" + nnbsp + "214,33", 56, "Euro 1" + nnbsp + "214,33", 7},
        {"Euro 12’345.67", 56, "Euro 12’345.67", 6.5},
        {"Euro 12.345,67", 56, "Euro 12.345,67", 6.5},
        {"Euro 12,345.67", 56, "Euro 12,345.67", 6.5},
        {"Euro 12" + nnbsp + "345,67", 56, "Euro 12" + nnbsp + "345,67", 6.5},
        // A little more room: a smaller size keeps the separator of the thousands, as every amount is written.
        {"Euro 1’214.33", 60, "Euro 1’214.33", 7.5},
        {"Euro 1.214,33", 60, "Euro 1.214,33", 7.5},
        {"Euro 1,214.33", 60, "Euro 1,214.33", 7.5},
        {"Euro 1" + nnbsp + "214,33", 60, "Euro 1" + nnbsp + "214,33", 7.5},
        {"USD 1.305,36", 60, "USD 1.305,36", 7.5},
        {"Euro 12,345.67", 60, "Euro 12,345.67", 7},
        {"Euro 12" + nnbsp + "345,67", 60, "Euro 12" + nnbsp + "345,67", 7},
        // Words that are no amount still give up their leading words below the smallest size.
        {"Mein Konto", 56, "Mein Konto", 8},
        {"Sehr lange Überschrift", 56, "Überschrift", 8},
    };
    const auto font = UIFont::boldSystemFontOfSize(10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + " in " + std::to_string(int(c.width)));
        auto fitted = fitTabTitle(c.title, font, c.width);
        EXPECT_EQ(fitted.text, c.shown);
        EXPECT_EQ(fitted.font->pointSize(), c.pointSize);
        EXPECT_LE(sizeWithFont(fitted.text, fitted.font).width, c.width);
    }
    // Wider than anything fits: cut by its label, never without its currency.
    auto huge = fitTabTitle("Euro 123,456,789.00", font, 56);
    EXPECT_EQ(huge.text.rfind("Euro ", 0), 0u) << huge.text;
    EXPECT_EQ(huge.font->pointSize(), kTabTitleMinimumAmountFontSize);
}

std::vector<double> titleSizes(const std::vector<std::string>& titles) {
    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (const auto& title : titles) items.push_back(std::make_shared<UITabBarItem>(title, nullptr, 0));
    auto bar = std::make_shared<UITabBar>(CGRectMake(0, 519, 320, 49));
    bar->setItems(items, nullptr);
    bar->layoutIfNeeded();
    std::vector<double> sizes;
    for (const auto& button : bar->buttons()) {
        button->layoutIfNeeded();
        for (const auto& view : button->subviews())
            if (auto label = std::dynamic_pointer_cast<UILabel>(view)) {
                EXPECT_LE(sizeWithFont(label->text(), label->font()).width, label->frame().size.width) << label->text();
                sizes.push_back(label->font()->pointSize());
            }
    }
    return sizes;
}

// Titles that must shrink take the bar's other titles with them: one size for the whole bar.
TEST_F(TabTitleFitTest, TheTitlesOfABarShareOneSize) {
    EXPECT_EQ(titleSizes({"Katalog", "Suche", "Euro 89.99", "Favoriten", "Mein Konto"}),
              std::vector<double>(5, 8));
    EXPECT_EQ(titleSizes({"Katalog", "Suche", "Euro 1’214.33", "Favoriten", "Mein Konto"}),
              std::vector<double>(5, 7));
    EXPECT_EQ(titleSizes({"Shop", "Search", "Basket"}), std::vector<double>(3, 10));
}

}  // namespace
