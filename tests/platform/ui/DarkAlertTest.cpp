#include <gtest/gtest.h>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/FitCheck.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIWindow.h"
#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

class DarkAlertTest : public uitest::UiTest {
protected:
    void TearDown() override {
        UIAlertBase::dismissAllSilently();
        UiTest::TearDown();
    }
};

// The height of one line of an alert's message.
double messageFontLine() { return UIFont::systemFontOfSize(14)->lineHeight(); }

// The share of the rectangle's pixels that are light (all channels above 200), opaque.
double lightShare(const Bitmap& b, CGRect r) {
    int light = 0, all = 0;
    for (int y = int(r.origin.y); y < int(CGRectGetMaxY(r)); ++y)
        for (int x = int(r.origin.x); x < int(CGRectGetMaxX(r)); ++x, ++all) {
            auto p = b.rgbaAt(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) ++light;
        }
    return all ? double(light) / all : 0;
}

TEST_F(DarkAlertTest, TheActivityAlertsWhiteSpinnerShowsOnTheDarkBox) {
    uitest::usePangoText();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setBackgroundColor(UIColor::whiteColor());
    auto alert = std::make_shared<UIAlertView>("Loading", "Please wait while the catalogue loads.", nullptr, "");
    alert->show();
    auto box = alert->view();
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
    CGRect b = box->bounds();
    spinner->setCenter({CGRectGetMidX(b), CGRectGetMaxY(b) - 28});
    box->addSubview(spinner);
    spinner->startAnimating();
    auto picture = uitest::writePicture(*window, "alert-dark-spinner");
    ASSERT_TRUE(picture);
    // The box sits in the middle of the window; its panel is dark and the spinner on it is light.
    CGRect boxInWindow = CGRectMake(std::round((320 - b.size.width) / 2), std::round((480 - b.size.height) / 2),
                                    b.size.width, b.size.height);
    CGRect spinnerArea = CGRectOffset(spinner->frame(), boxInWindow.origin.x, boxInWindow.origin.y);
    EXPECT_GT(lightShare(picture->bitmap(), spinnerArea), 0.03);
    auto panel = picture->bitmap().rgbaAt(int(boxInWindow.origin.x) + 12, int(CGRectGetMaxY(spinnerArea)) - 2);
    EXPECT_LT(panel.r + panel.g + panel.b, 3 * 90);
}

TEST_F(DarkAlertTest, PictureOfAnAlertWithButtons) {
    uitest::usePangoText();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setBackgroundColor(UIColor::whiteColor());
    auto alert = std::make_shared<UIAlertView>("Remove the list?", "The list and its 12 articles go away.", nullptr,
                                               "Cancel", std::vector<std::string>{"Remove"});
    alert->show();
    uitest::writePicture(*window, "alert-dark-buttons");
}

// A message too long for the screen (a list's name of 254 characters in it, on a phone turned to landscape) keeps
// the lines the box has room for, its start and its end (what the user is asked to do) with the middle of the name
// cut out at an ellipsis, so that the box stays on the screen: centred, it had put its title and first lines above
// the window and its buttons below. Upright, the same alert shows every line.
TEST_F(DarkAlertTest, AMessageTooLongForTheScreenKeepsItsStartAndEndOnIt) {
    uitest::usePangoText();
    std::string name;
    while (name.size() < 254) name += "WERKZEUGE FUER DIE WERKSTATT ";
    name.resize(254);
    const std::string message = "Die Liste \u201e" + name +
                                "\u201c gibt es nicht mehr oder sie kann nicht mehr ge\u00e4ndert werden. Bitte w\u00e4hlen "
                                "Sie eine andere Liste.";
    auto alert = std::make_shared<UIAlertView>("Einkaufslisten", message, nullptr, "Nein", std::vector<std::string>{"Ja"});
    alert->show();
    auto box = alert->view();
    auto shownWhole = [&] {
        for (const auto& run : drawnTextRuns(*box))
            if (run.text.starts_with("Die Liste")) {
                std::string read = drawnTextAsRead(*box, run);
                std::replace(read.begin(), read.end(), '\n', ' ');
                return read;
            }
        return std::string("(no message drawn)");
    };

    auto landscape = std::make_shared<UIWindow>(CGRectMake(0, 0, 568, 320));
    landscape->setBackgroundColor(UIColor::whiteColor());
    ASSERT_TRUE(uitest::writePicture(*landscape, "alert-long-message-landscape"));
    const double height = box->frame().size.height;
    EXPECT_LE(height, 320 - 2 * 20);
    EXPECT_GE(height, 320 - 2 * 20 - messageFontLine());
    const std::string read = shownWhole();
    EXPECT_EQ(read.rfind("Die Liste \u201eWERKZEUGE FUER", 0), 0u) << read;
    EXPECT_NE(read.find("\u2026"), std::string::npos) << read;
    EXPECT_TRUE(read.ends_with("Bitte w\u00e4hlen Sie eine andere Liste.")) << read;
    EXPECT_LT(read.size(), message.size()) << read;

    auto upright = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    upright->setBackgroundColor(UIColor::whiteColor());
    ASSERT_TRUE(uitest::writePicture(*upright, "alert-long-message-upright"));
    EXPECT_GT(box->frame().size.height, height);
    EXPECT_LE(box->frame().size.height, 568 - 2 * 20);
    EXPECT_EQ(shownWhole(), message);
}

}  // namespace
