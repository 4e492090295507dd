/*
 * Puts error alerts, activity alerts, button-action alerts and an action sheet on screen inside a
 * window fixture, then checks what they show, whom they call and how long they live. A press or a
 * dismissal by code starts the end of an alert, and advance() lets the fade pass before its late
 * effects are checked. The stack of shown alerts is shared state, so the tests read it through
 * UIAlertBase and take down what they put there. Weak pointers watch lifetimes, because a shown
 * error alert has to live without an owner while an activity alert goes with its owner. The last
 * test checks the drawn result through the driver's screenshot command.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include "platform/Exception.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/ui/Driver.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "ToolkitTestSupport.h"
#include "toolkit/ZDRActivityAlert.h"
#include "toolkit/ZDRAlertView.h"
#include "toolkit/ZDRErrorAlert.h"

using namespace platform;

namespace {

class AlertsTest : public uitest::ControllerTest {
protected:
    // Turns a thrown platform exception into "name: reason", so that one string comparison checks
    // both. When nothing is thrown the fixed text fails that comparison with a readable message;
    // exceptions of other types pass through to the test.
    static std::string exceptionReason(const std::function<void()>& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.name() + ": " + e.reason();
        }
        return "nothing thrown";
    }
};

class Target : public Object {
public:
    // Raw pointers kept for counting. The alerts may be gone by the time the list is read, so the
    // entries must not be dereferenced.
    std::vector<ZDRErrorAlert*> dismissed;
};

TEST_F(AlertsTest, AnErrorAlertShowsTheDescriptionAndTheSuggestionAndCallsItsTargetOnce) {
    // The message is the description alone or, when the error's dictionary has a recovery
    // suggestion, the description, an empty line and the suggestion.
    struct Case {
        ErrorPtr error;
        std::string message;
    };
    const Case cases[] = {
        {makeError("Shop", 4, "The basket could not be sent."), "The basket could not be sent."},
        {makeError("Shop", 4, "The basket could not be sent.",
                   Value(Value::Dictionary{{"NSLocalizedRecoverySuggestion", Value("Try again later.")}})),
         "The basket could not be sent.\n\nTry again later."},
    };
    for (const auto& c : cases) EXPECT_EQ(ZDRErrorAlert("Error", c.error).message(), c.message);

    auto target = std::make_shared<Target>();
    // Watches the alert without owning it; a shared pointer here would keep the alert alive and
    // spoil both lifetime checks.
    std::weak_ptr<ZDRErrorAlert> weak;
    {
        auto alert = std::make_shared<ZDRErrorAlert>("Error", cases[1].error);
        // The target comes in as a plain Object; the cast holds because the object set here is a
        // Target.
        alert->setTarget(target, [](Object& t, ZDRErrorAlert& a) { static_cast<Target&>(t).dismissed.push_back(&a); });
        alert->present();
        weak = alert;
        // The second call comes while the alert is still up and must throw rather than show it
        // twice.
        EXPECT_EQ(exceptionReason([&] { alert->present(); }), "NSInternalInconsistencyException: Can only present once");
    }
    // Shown, it keeps itself alive; its one button is "OK" when none was set.
    ASSERT_FALSE(weak.expired());
    auto shown = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), "Error");
    EXPECT_EQ(shown->message(), "The basket could not be sent.\n\nTry again later.");
    EXPECT_EQ(shown->buttonTitles(), (std::vector<std::string>{"OK"}));
    // The default "OK" is an ordinary button: -1 says that the alert has no cancel button.
    EXPECT_EQ(shown->cancelButtonIndex(), -1);
    shown->pressButton(0);
    // Checked before time advances: the target is called with the press and does not wait for the
    // fade.
    ASSERT_EQ(target->dismissed.size(), 1u);
    // Lets go of the test's own hold on the view, so that the expiry below depends on the alert's
    // references alone.
    shown.reset();
    advance(1);
    EXPECT_TRUE(weak.expired());

    // No target, or a target without a selector: nothing is called.
    for (int withTarget = 0; withTarget < 2; ++withTarget) {
        // The first round sets no target, the second sets one without a callback; both must
        // survive the press.
        auto alert = std::make_shared<ZDRErrorAlert>("Note", "Saved.");
        alert->setButtonTitle("Fine");
        if (withTarget) alert->setTarget(target);
        alert->present();
        EXPECT_EQ(UIAlertBase::topAlert()->buttonTitles(), (std::vector<std::string>{"Fine"}));
        UIAlertBase::topAlert()->pressButton(0);
        advance(1);
    }
    // Still the one call from the first alert, so neither round reached the target.
    EXPECT_EQ(target->dismissed.size(), 1u);

    // Dismissed by code instead of pressed (under another alert): the target hears of it once, and the alert
    // does not outlive it.
    {
        auto alert = std::make_shared<ZDRErrorAlert>("Error", "The list could not be saved.");
        alert->setTarget(target, [](Object& t, ZDRErrorAlert& a) { static_cast<Target&>(t).dismissed.push_back(&a); });
        alert->present();
        weak = alert;
    }
    // Shown second, this alert covers the error alert, which therefore has to be dismissed through
    // its own view and not through topAlert().
    auto above = std::make_shared<UIAlertView>("Note", "Above.", nullptr, "OK");
    above->show();
    weak.lock()->alertView()->dismissWithClickedButtonIndex(0, true);
    advance(1);
    // One call from the press at the start and one from this dismissal make two.
    EXPECT_EQ(target->dismissed.size(), 2u);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(UIAlertBase::topAlert(), above);
    // Takes the covering alert down too, so that the test does not end with it shown.
    above->pressButton(0);
}

TEST_F(AlertsTest, AnActivityAlertSpinsWithoutButtonsUntilDismissedOrReleased) {
    auto activity = std::make_shared<ZDRActivityAlert>("Sending", "Please wait.");
    activity->present();
    auto shown = activity->alertView();
    ASSERT_TRUE(shown);
    EXPECT_EQ(UIAlertBase::topAlert(), shown);
    // With no button to press, the alert stays until code dismisses it or its owner lets it go.
    EXPECT_EQ(shown->numberOfButtons(), 0);
    auto box = shown->view();
    ASSERT_EQ(box->subviews().size(), 1u);
    auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(box->subviews()[0]);
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->activityIndicatorViewStyle(), UIActivityIndicatorViewStyle::White);
    EXPECT_TRUE(spinner->isAnimating());
    // The spinner is centred across the box and sits 48 points above its bottom edge: in a box 120
    // points high its centre would be at y = 72.
    EXPECT_DOUBLE_EQ(spinner->center().x, box->bounds().size.width / 2);
    EXPECT_DOUBLE_EQ(spinner->center().y, box->bounds().size.height - 48);

    activity->dismiss();
    EXPECT_FALSE(activity->alertView());
    // No advance() comes between, so dismissing must empty the stack at once.
    EXPECT_TRUE(UIAlertBase::shownAlerts().empty());
    activity->present();  // again after a dismissal
    EXPECT_EQ(UIAlertBase::shownAlerts().size(), 1u);
    // Dismissed by other code: no longer its shown alert, and presenting shows it again.
    activity->alertView()->dismissWithClickedButtonIndex(0, false);
    EXPECT_FALSE(activity->alertView());
    activity->present();
    EXPECT_EQ(UIAlertBase::shownAlerts().size(), 1u);
    activity.reset();  // letting it go takes the alert away
    EXPECT_TRUE(UIAlertBase::shownAlerts().empty());
}

TEST_F(AlertsTest, AlertViewsAndActionSheetsRunTheActionOfTheButtonThatDismissedThem) {
    std::vector<std::string> ran;
    auto alert = std::make_shared<ZDRAlertView>("Delete list?", "The list goes for good.");
    EXPECT_EQ(alert->addCancelButtonWithTitle("Cancel"), 0);
    // A button without an action sets up neither the lookup nor the delegate; the first button
    // with an action, added below, makes the alert its own delegate.
    EXPECT_FALSE(alert->hasActionLookup());
    EXPECT_FALSE(alert->delegate());
    EXPECT_EQ(alert->addButtonWithTitle("Delete", [&] { ran.push_back("delete"); }), 1);
    EXPECT_EQ(alert->delegate().get(), static_cast<UIAlertViewDelegate*>(alert.get()));
    EXPECT_EQ(alert->addCancelButtonWithTitle("Later", [&] { ran.push_back("later"); }), 2);
    // The later cancel button takes over the role: the index moves from 0 to 2, and button 0 stays
    // as an ordinary one.
    EXPECT_EQ(alert->cancelButtonIndex(), 2);
    // Replaces the action given with button 1, so a press must log "delete now" and not "delete".
    alert->setAction([&] { ran.push_back("delete now"); }, 1);
    alert->show();
    alert->pressButton(1);
    EXPECT_TRUE(ran.empty());  // on did-dismiss, after the fade
    advance(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"delete now"}));
    // Button 0 was added without an action, so the answer is false; button 2 has one and gives
    // true.
    EXPECT_FALSE(alert->invokeActionForButtonIndex(0));
    EXPECT_TRUE(alert->invokeActionForButtonIndex(2));
    ZDRAlertView other("Other", "");
    // An alert handed another alert's dismissal throws instead of running its own action for that
    // index.
    EXPECT_EQ(exceptionReason([&] { alert->alertViewDidDismissWithButtonIndex(other, 1); }),
              "NSInternalInconsistencyException: ZDRAlertView can only be the delegate of itself.");

    // Buttons without actions: no action for any index, and the delegate is never touched.
    auto plain = std::make_shared<ZDRAlertView>("Plain", "");
    plain->addCancelButtonWithTitle("Close");
    // The qualified call goes to the base class's method and so adds a button that the action
    // lookup knows nothing of.
    plain->UIAlertView::addButtonWithTitle("More");
    // Buttons 0 and 1 exist, while -1 and 2 lie outside the range; both kinds answer false without
    // throwing.
    for (long i = -1; i < 3; ++i) EXPECT_FALSE(plain->invokeActionForButtonIndex(i)) << i;
    EXPECT_FALSE(plain->delegate());

    auto sheet = std::make_shared<ZDRActionSheet>("Share", 1);
    // Indices follow the order of adding, whatever the kind of button: destructive 0, plain 1,
    // cancel 2.
    EXPECT_EQ(sheet->addDestructiveButtonWithTitle("Remove", [&] { ran.push_back("remove"); }), 0);
    EXPECT_EQ(sheet->addButtonWithTitle("Mail", [&] { ran.push_back("mail"); }), 1);
    EXPECT_EQ(sheet->addCancelButtonWithTitle("Cancel"), 2);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    sheet->showInView(window);
    sheet->pressButton(1);
    advance(1);
    EXPECT_EQ(ran.back(), "mail");
    // A sheet may be shown again after its dismissal, unlike an error alert, whose second
    // present() throws.
    sheet->showInView(window);
    sheet->pressButton(2);
    advance(1);
    EXPECT_EQ(ran.back(), "mail");  // cancel has no action
    ZDRActionSheet otherSheet("Other", 0);
    EXPECT_EQ(exceptionReason([&] { sheet->actionSheetDidDismissWithButtonIndex(otherSheet, 0); }),
              "NSInternalInconsistencyException: ZDRActionSheet can only be the delegate of itself.");
}

// Pictures through the driver's screenshot: "alert-error.png" and "alert-activity.png".
TEST_F(AlertsTest, DriverScreenshotsShowTheAlertOverTheWindow) {
    // A white ground gives the dimming a known start: the corner's red falls from 255 to a value
    // between 101 and 199.
    window->setBackgroundColor(UIColor::whiteColor());
    auto label = std::make_shared<UILabel>(CGRectMake(20, 80, 280, 30));
    label->setText("Basket");
    window->addSubview(label);
    std::ostringstream out, err;
    Driver driver(out, err);
    auto error = makeError("Shop", 4, "The basket could not be sent.",
                           Value(Value::Dictionary{{"NSLocalizedRecoverySuggestion", Value("Try again later.")}}));
    auto alert = std::make_shared<ZDRErrorAlert>("Error", error);
    alert->present();
    std::string errorPicture = toolkittest::pictureDir() + "/alert-error.png";
    driver.runLine("screenshot " + errorPicture);
    // Read back from the written file, so the checks cover the saved picture and not just the
    // window.
    auto picture = UIImage::imageWithContentsOfFile(errorPicture);
    ASSERT_TRUE(picture);
    // Dimmed around the box, the box in the dark alert look in the middle (deep blue, under its white writing).
    const auto& bitmap = picture->bitmap();
    // This point lies outside the label, which starts at (20, 80), so it shows the dimmed
    // background alone.
    auto corner = bitmap.rgbaAt(5, 5);
    auto middle = bitmap.rgbaAt(bitmap.width / 2, bitmap.height / 2);
    EXPECT_LT(corner.r, 200);
    EXPECT_GT(corner.r, 100);
    EXPECT_LT(middle.r, 60);
    EXPECT_GT(middle.b, middle.r);
    // The error alert must be gone before the next picture, which is to show the activity alert by
    // itself.
    UIAlertBase::topAlert()->pressButton(0);
    advance(1);

    auto activity = std::make_shared<ZDRActivityAlert>("Sending order", "Please wait.");
    activity->present();
    driver.runLine("screenshot " + toolkittest::pictureDir() + "/alert-activity.png");
    activity->dismiss();
    // The second picture is not read back; a complaint on the driver's error stream is what would
    // reveal a failed command.
    EXPECT_TRUE(err.str().empty()) << err.str();
}

}  // namespace
