#include <gtest/gtest.h>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIWindow.h"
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

}  // namespace
