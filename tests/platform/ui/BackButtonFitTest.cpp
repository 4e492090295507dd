#include <gtest/gtest.h>
#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include "UiTestSupport.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIWords.h"

using namespace platform;

namespace {

class BackButtonFitTest : public uitest::UiTest {
protected:
    void TearDown() override {
        setUIWordSource(nullptr);
        UiTest::TearDown();
    }
};

struct BackButtonFitCase {
    const char* below;     // the title of the screen the back button leads to
    const char* top;       // the title of the screen shown
    const char* right;     // a titled button on the right ("" for none)
    const char* backWord;  // the language's word for back
    const char* shown;     // what the back button says on a phone's bar, 320 points wide
};

// With the fixed metric a bold letter of the smallest title size, as of a button, is 7.2 points wide; a button
// has 20 of padding.
TEST_F(BackButtonFitTest, TheTitleKeepsItsRoomAndTheBackButtonTakesWhatIsLeft) {
    const BackButtonFitCase cases[] = {
        {"Informationen", "Filialen", "", "Zurück", "< Informationen"},
        {"Nous rendre visite", "Emplacement", "Itinéraire", "Retour", "< Retour"},
        {"Akkubohrer 18 V: Datenblatt", "Artikeldetails", "Teilen und senden", "Zurück", "<"},
    };
    for (const auto& c : cases) {
        std::string word = c.backWord;
        setUIWordSource([word](std::string_view key) -> std::optional<std::string> {
            if (key == "back") return word;
            return std::nullopt;
        });
        auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
        auto top = std::make_shared<UINavigationItem>(c.top);
        if (*c.right) top->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(c.right, UIBarButtonItemStyle::Bordered));
        bar->setItems({std::make_shared<UINavigationItem>(c.below), top});
        auto check = [&](const std::string& shown, double width) {
            bar->setFrame(CGRectMake(0, 0, width, 44));
            bar->layoutIfNeeded();
            auto back = bar->backButtonView();
            ASSERT_TRUE(back) << c.top;
            EXPECT_EQ(back->label()->text(), shown) << c.top << " at " << width;
            EXPECT_EQ(back->item()->title(), c.below) << "the item keeps the screen's title";
            // The title whole on one line (at the smallest title size at least), clear of the buttons on either side.
            CGRect title = bar->titleLabel()->frame();
            EXPECT_GE(title.size.width, std::ceil(sizeWithFont(c.top, UIFont::boldSystemFontOfSize(12)).width)) << c.top;
            EXPECT_EQ(bar->titleLabel()->numberOfLines(), 1) << c.top;
            EXPECT_GE(CGRectGetMinX(title), CGRectGetMaxX(back->frame())) << c.top << " at " << width;
            for (const auto& b : bar->buttonViews()) {
                if (b == back) continue;
                EXPECT_LE(CGRectGetMaxX(title), CGRectGetMinX(b->frame())) << c.top << " at " << width;
            }
        };
        check(c.shown, 320);
        // Turned to landscape the name has room again, and back on the narrow bar it gives way once more.
        check(std::string("< ") + c.below, 568);
        check(c.shown, 320);
    }
}

}  // namespace
