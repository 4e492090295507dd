// What each caller's context makes of a tap on the quantity picker, and what the list holds afterwards: a quick
// add of one step, or the wheel, a chosen quantity and its save; the faults the picker mends (a step of 0,
// settings left behind by the previous caller, success shown for what was not stored).
#include "screens/ScreensTestSupport.h"
#include <sstream>
#include "foundation/ZDRLocalization.h"
#include "platform/ui/Driver.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UINavigationBar.h"
#include "model/AggregateServices.h"
#include "model/ArticlePosition.h"
#include "model/MutablePositionList.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "screens/checkout/ZDRSinglePickerRollController.h"
#include "screens/common/AnimationHandler.h"
#include "toolkit/ListShopConfig.h"

using namespace screenstest;
using Outcome = ZDRSinglePickerRollController::Outcome;

namespace {

constexpr uint32_t kArticle = 7;

class PickerContextsTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        useDemoConfig();
        makeWindow();
        picker = std::dynamic_pointer_cast<ZDRSinglePickerRollController>(ZDRSinglePicker::singlePicker());
        ASSERT_NE(picker, nullptr);
        AnimationHandler::Host host;
        host.window = [w = window] { return w; };
        host.basketEndPoint = [] { return platform::CGPoint{280, 460}; };
        picker->setAnimationHandler(AnimationHandler::make(host));
        object->perOrder = 10;
        object->maximum = 10;
    }
    // A list holding `quantity` of the article.
    std::shared_ptr<MutablePositionList> listHolding(uint32_t quantity) {
        auto l = std::make_shared<MutablePositionList>(std::string("list"));
        if (quantity > 0) l->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(kArticle, quantity));
        return l;
    }
    uint32_t held(const std::shared_ptr<MutablePositionList>& l) const { return l->quantityForIdent(position->ident()); }
    // The calling order every caller keeps.
    void tap(const std::shared_ptr<MutablePositionList>& l, bool same, int32_t context, bool editList = false) {
        picker->setSaveList(l);
        picker->setSaveSamePosition(same);
        picker->createDataSourceWithObject(object, position, editList);
        picker->addQtyForContext(context);
    }
    std::shared_ptr<platform::UIImageView> animationViewAt(platform::CGPoint p) {
        auto view = std::make_shared<platform::UIImageView>(platform::UIImage::imageNamed("shop.png"));
        view->setFrame(platform::CGRectMake(p.x - 20, p.y - 20, 40, 40));
        return view;
    }
    size_t flights() const {
        size_t n = 0;
        for (auto& v : window->subviews())
            if (std::dynamic_pointer_cast<platform::UIImageView>(v)) ++n;
        return n;
    }
    std::string lastAlertTitle() const {
        auto& h = platform::UIAlertBase::history();
        return h.empty() ? std::string() : h.back().title;
    }

    std::shared_ptr<ZDRSinglePickerRollController> picker;
    std::shared_ptr<FakePickerObject> object = std::make_shared<FakePickerObject>();
    PositionPtr position = std::make_shared<ArticlePosition>(kArticle, 1);
};

struct ContextCase {
    int32_t context;
    bool same;
    uint32_t afterTap;      // what the list holds after the tap (2 before)
    bool wheel;             // the tap opened the wheel
    int64_t startRow;       // the wheel's row at opening
    std::string button;     // the OK button's text
    uint32_t afterSave;     // after choosing 5 units and saving
};

// The list holds 2 units, step 1, 10 per order at most.
const ContextCase kContextCases[] = {
    {0, false, 3, false, 0, "", 3}, {0, true, 3, false, 0, "", 3},
    {1, false, 3, false, 0, "", 3}, {1, true, 3, false, 0, "", 3},
    {2, false, 3, false, 0, "", 3}, {2, true, 3, false, 0, "", 3},
    {3, false, 3, false, 0, "", 3}, {3, true, 3, false, 0, "", 3},
    {4, false, 2, true, 0, "Add", 5}, {4, true, 2, true, 2, "Apply", 5},
    {5, false, 3, false, 0, "", 3}, {5, true, 3, false, 0, "", 3},
    {6, false, 2, true, 0, "Add", 5}, {6, true, 2, true, 2, "Apply", 5},
    {7, false, 3, false, 0, "", 3}, {7, true, 3, false, 0, "", 3},
};

TEST_F(PickerContextsTest, EveryContextWithAndWithoutTheSamePosition) {
    for (const auto& c : kContextCases) {
        SCOPED_TRACE("context " + std::to_string(c.context) + (c.same ? " same position" : " add"));
        auto l = listHolding(2);
        object->objectAmount = 0;
        tap(l, c.same, c.context);
        EXPECT_EQ(held(l), c.afterTap);
        EXPECT_EQ(picker->isShown(), c.wheel);
        if (c.wheel) {
            picker->viewDidAppear(false);
            EXPECT_EQ(picker->selectedRow(), c.startRow);
            EXPECT_EQ(picker->okButtonText(), c.button);
            picker->selectRow(picker->datasource()->rowForQuantity(5), false);
            picker->saveObject();
            EXPECT_FALSE(picker->isShown());
        }
        EXPECT_EQ(held(l), c.afterSave);
    }
}

TEST_F(PickerContextsTest, AQuickAddStopsAtTheMaximumAndTheWheelTakesOver) {
    auto l = listHolding(9);
    tap(l, false, kPickerContextCatalogueCell);
    EXPECT_EQ(picker->lastOutcome(), Outcome::QuickAdded);
    EXPECT_EQ(held(l), 10u);
    tap(l, false, kPickerContextCatalogueCell);
    EXPECT_EQ(picker->lastOutcome(), Outcome::WheelShown);
    EXPECT_EQ(held(l), 10u);
    picker->hidePicker();
    // A list holding 7 units with a step of 5 counts as 2 steps; a maximum below one step never quick-adds.
    object->step = 5;
    object->maximum = 10;
    auto seven = listHolding(7);
    tap(seven, false, kPickerContextArticleDetail);
    EXPECT_EQ(picker->lastOutcome(), Outcome::WheelShown);
    picker->hidePicker();
    object->maximum = 3;
    object->perOrder = std::nullopt;
    tap(listHolding(0), false, kPickerContextArticleDetail);
    EXPECT_EQ(picker->lastOutcome(), Outcome::WheelShown);
    picker->hidePicker();
}

TEST_F(PickerContextsTest, NoRowsLeftShowsTheMaximumAlert) {
    object->perOrder = 0;
    auto l = listHolding(2);
    tap(l, false, kPickerContextBasket);
    EXPECT_EQ(picker->lastOutcome(), Outcome::MaximumReached);
    EXPECT_EQ(lastAlertTitle(), "The maximum per order is reached.");
    EXPECT_FALSE(picker->isShown());
    EXPECT_EQ(held(l), 2u);
}

TEST_F(PickerContextsTest, NothingHappensWithoutAPositionOrWithUnknownStock) {
    auto l = listHolding(2);
    picker->setSaveList(l);
    picker->createDataSourceWithObject(object, nullptr, false);
    picker->addQtyForContext(kPickerContextCatalogueCell);
    EXPECT_EQ(picker->lastOutcome(), Outcome::Ignored);
    object->stockRecord = std::make_shared<FakeStock>(std::vector<int16_t>{RStock::kNoValue});
    tap(l, false, kPickerContextCatalogueCell);
    EXPECT_EQ(picker->lastOutcome(), Outcome::Ignored);
    EXPECT_EQ(held(l), 2u);
    EXPECT_TRUE(platform::UIAlertBase::history().empty());
}

TEST_F(PickerContextsTest, AStepOfZeroCountsAsOne) {
    object->step = 0;
    auto l = listHolding(2);
    tap(l, false, kPickerContextSearchResults);
    EXPECT_EQ(held(l), 3u);
    tap(l, true, kPickerContextBasket);
    ASSERT_TRUE(picker->isShown());
    EXPECT_EQ(picker->datasource()->numberOfRows(), 11);  // "delete" and 1 to 10
    picker->hidePicker();
}

TEST_F(PickerContextsTest, ApplyingTheDeleteRowRemovesThePosition) {
    auto l = listHolding(4);
    tap(l, true, kPickerContextListItself, true);
    ASSERT_TRUE(picker->isShown());
    picker->setDelete();
    EXPECT_EQ(picker->value(), 0);
    picker->saveObject();
    EXPECT_EQ(picker->lastOutcome(), Outcome::Deleted);
    EXPECT_EQ(l->count(), 0u);
}

// The scanner sets no same-position flag: it gets the shop's default, not what the basket left.
TEST_F(PickerContextsTest, AScanAfterTheBasketInheritsNothing) {
    auto basket = listHolding(10);
    tap(basket, true, kPickerContextBasket);
    ASSERT_TRUE(picker->isShown());
    EXPECT_TRUE(picker->saveSamePosition());
    picker->grayOverlay()->sendActionsForControlEvents(platform::UIControlEventTouchUpInside);  // dismissed, nothing saved
    EXPECT_FALSE(picker->isShown());
    EXPECT_EQ(held(basket), 10u);

    picker->setSaveList(basket);
    picker->createDataSourceWithObject(object, position, false);
    picker->addQtyForContext(kPickerContextScanner);
    ASSERT_TRUE(picker->isShown());  // at the maximum: the wheel
    EXPECT_FALSE(picker->saveSamePosition());
    picker->viewDidAppear(false);
    EXPECT_EQ(picker->okButtonText(), "Add");
    picker->hidePicker();
    EXPECT_EQ(picker->saveList(), nullptr);
}

TEST_F(PickerContextsTest, TheFlightFollowsOnlyWhatWasStored) {
    // A quick add stored: one flight, and the animation view is used once.
    auto l = listHolding(1);
    picker->setAnimationView(animationViewAt({100, 300}));
    tap(l, false, kPickerContextCatalogueCell);
    EXPECT_EQ(flights(), 1u);
    EXPECT_EQ(picker->animationView(), nullptr);

    // Applying a smaller quantity in same-position mode: stored, no flight.
    picker->setAnimationView(animationViewAt({100, 300}));
    tap(l, true, kPickerContextBasket);
    picker->viewDidAppear(false);
    picker->selectRow(picker->datasource()->rowForQuantity(1), false);
    picker->saveObject();
    EXPECT_EQ(picker->lastOutcome(), Outcome::Saved);
    EXPECT_EQ(held(l), 1u);
    EXPECT_EQ(flights(), 1u);

    // No save list and no basket: nothing is stored, so no flight but the reason.
    picker->setAnimationView(animationViewAt({100, 300}));
    tap(nullptr, false, kPickerContextCatalogueCell);
    EXPECT_EQ(picker->lastOutcome(), Outcome::NotStored);
    EXPECT_EQ(lastAlertTitle(), "Not saved");
    EXPECT_EQ(platform::UIAlertBase::history().back().message, "There is no list to save the quantity in.");
    EXPECT_EQ(flights(), 1u);
}

// A list that refuses every change, as a store that failed leaves it.
class RefusingList : public MutablePositionList {
public:
    RefusingList() : MutablePositionList(std::string("refusing")) {}
    void increasePositionQuantityWithPosition(const PositionPtr&) override {}
    void updatePositionQuantityWithPosition(const PositionPtr&) override {}
};

TEST_F(PickerContextsTest, AWriteTheListRefusedIsSaidAndNotFlown) {
    auto l = std::make_shared<RefusingList>();
    picker->setAnimationView(animationViewAt({100, 300}));
    tap(l, false, kPickerContextArticleDetail);
    EXPECT_EQ(picker->lastOutcome(), Outcome::NotStored);
    EXPECT_EQ(platform::UIAlertBase::history().back().message,
              "The quantity could not be stored. If the storage of this device is full, please free some storage space, "
              "then check the quantity.");
    EXPECT_EQ(flights(), 0u);

    picker->setAnimationView(animationViewAt({100, 300}));
    tap(l, false, kPickerContextBasket);
    ASSERT_TRUE(picker->isShown());
    picker->selectRow(2, false);
    picker->saveObject();
    EXPECT_EQ(picker->lastOutcome(), Outcome::NotStored);
    EXPECT_EQ(flights(), 0u);
}

TEST_F(PickerContextsTest, TheKeypadTypesAQuantity) {
    auto l = listHolding(0);
    tap(l, false, kPickerContextBasket);
    ASSERT_TRUE(picker->isShown());
    ASSERT_NE(picker->numField(), nullptr);
    picker->toggle();
    ASSERT_NE(picker->numberPad(), nullptr);
    EXPECT_FALSE(picker->numberPad()->isHidden());
    EXPECT_TRUE(picker->pickerView()->isHidden());
    picker->numField()->setText("");
    picker->numberPadPressed(12);  // delete on an empty field
    picker->numberPadPressed(0);
    EXPECT_FALSE(picker->isOkButtonEnabled());  // 0 adds nothing
    picker->numberPadPressed(12);
    picker->numberPadPressed(7);
    picker->numberPadPressed(10);  // does nothing
    EXPECT_EQ(picker->numField()->text(), "7");
    EXPECT_TRUE(picker->isOkButtonEnabled());
    picker->saveObject();
    EXPECT_EQ(held(l), 7u);
}

// The amount field holds the number alone, never the wheel's "2 pcs.": what is typed is the quantity saved.
TEST_F(PickerContextsTest, TheKeypadEditsTheNumberAlone) {
    struct Case {
        const char* what;
        uint32_t held;     // in the list before
        bool same;         // same-position mode
        const char* keys;  // digits on the keypad, D its delete, T the trash, anything else typed into the field
        const char* field;
        bool ok;
        uint32_t saved;    // in the list after OK
    };
    const Case cases[] = {
        {"the field shows the quantity as a number", 2, true, "", "2", true, 2},
        {"a digit replaces the shown number", 2, true, "5", "5", true, 5},
        {"further digits append", 2, true, "34", "34", true, 34},
        {"a delete empties the shown number", 2, true, "D", "", false, 2},
        {"digits after a delete", 2, true, "D10", "10", true, 10},
        {"the trash shows 0 and removes", 2, true, "T", "0", true, 0},
        {"add mode starts at one step", 0, false, "", "1", true, 1},
        {"add mode: 0 adds nothing", 0, false, "0", "0", false, 0},
        {"letters are refused", 2, true, "x", "2", true, 2},
        {"at most nine digits", 2, true, "1234567891", "123456789", true, 2},  // told and not saved: see below
    };
    object->perOrder = 50;
    object->maximum = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto l = listHolding(c.held);
        tap(l, c.same, kPickerContextBasket);
        ASSERT_TRUE(picker->isShown());
        picker->toggle();
        ASSERT_FALSE(picker->numField()->isHidden());
        for (const char* k = c.keys; *k; ++k) {
            if (*k >= '0' && *k <= '9') picker->numberPadPressed(*k - '0');
            else if (*k == 'D') picker->numberPadPressed(12);
            else if (*k == 'T') picker->setDelete();
            else picker->numField()->insertText(std::string(1, *k));
        }
        EXPECT_EQ(picker->numField()->text(), c.field);
        EXPECT_EQ(picker->isOkButtonEnabled(), c.ok);
        if (c.ok) picker->saveObject();
        if (picker->isShown()) picker->hidePicker();  // not OK, or a quantity the wheel could not take
        EXPECT_EQ(held(l), c.saved);
    }
}

// A typed quantity the wheel cannot take becomes the nearest it can, and the user is told before anything is
// saved: the picker stays open with that quantity in the field, and OK again saves it.
TEST_F(PickerContextsTest, AnAdjustedTypedQuantityIsToldBeforeItIsSaved) {
    struct Case {
        const char* typed;
        int32_t step;
        uint32_t saved;       // after the second OK
        const char* message;  // the alert's text; "" when the quantity is taken as typed
    };
    const Case cases[] = {
        {"21", 1, 20, "21 pcs. is not possible (at most 20 pcs.). The quantity is now 20 pcs."},
        {"123456789", 1, 20, "123456789 pcs. is not possible (at most 20 pcs.). The quantity is now 20 pcs."},
        {"5", 2, 6, "5 pcs. is not possible (sold in steps of 2 pcs.). The quantity is now 6 pcs."},
        {"20", 1, 20, ""},
        {"6", 2, 6, ""},
    };
    object->perOrder = 20;
    object->maximum = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        object->step = c.step;
        auto l = listHolding(0);
        tap(l, true, kPickerContextBasket);
        ASSERT_TRUE(picker->isShown());
        picker->toggle();
        picker->numField()->setText(c.typed);
        const size_t alertsBefore = platform::UIAlertBase::history().size();
        picker->saveObject();
        if (*c.message) {
            EXPECT_EQ(picker->lastOutcome(), Outcome::Adjusted);
            ASSERT_EQ(platform::UIAlertBase::history().size(), alertsBefore + 1);
            EXPECT_EQ(lastAlertTitle(), "Quantity adjusted");
            EXPECT_EQ(platform::UIAlertBase::history().back().message, c.message);
            EXPECT_TRUE(picker->isShown());
            EXPECT_EQ(held(l), 0u);
            EXPECT_EQ(picker->numField()->text(), std::to_string(c.saved));
            platform::UIAlertBase::dismissAllSilently();
            picker->saveObject();
        }
        EXPECT_EQ(picker->lastOutcome(), Outcome::Saved);
        EXPECT_EQ(held(l), c.saved);
        EXPECT_FALSE(picker->isShown());
    }
    object->step = 1;
}

// The phone's picker in same-position mode with the keypad, in German: typed through the driver on the keypad,
// the amount field shows the number alone, "Übernehmen" lies within the 320-point screen and saves what was typed.
// The picture goes to the pictures folder to be looked at.
TEST_F(PickerContextsTest, TheKeypadPictureShowsTheNumberAndTheApplyButtonOnScreen) {
    platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango());
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("de");
    object->perOrder = 50;
    object->maximum = 50;
    auto l = listHolding(2);
    tap(l, true, kPickerContextBasket);
    ASSERT_TRUE(picker->isShown());
    picker->toggle();
    std::string picture = screenstest::pictureDir() + "/picker-keypad-phone-de.png";
    // The keys by their tags: the field shows a digit of the same words as a key.
    std::istringstream script("expect text 2\n"
                              "tap tag 1\n"
                              "tap tag 2\n"
                              "expect text 12\n"
                              "expect text \"\u00DCbernehmen\"\n"
                              "screenshot " + picture + "\n"
                              "expect legible\n");
    std::ostringstream out, err;
    platform::Driver driver(out, err);
    int status = driver.run(script, "keypad");
    EXPECT_EQ(status, 0) << err.str() << out.str();
    auto ok = std::dynamic_pointer_cast<platform::UIView>(
        std::dynamic_pointer_cast<platform::UIBarButtonItem>(picker->toolbar()->items().back())->customView());
    ASSERT_NE(ok, nullptr);
    platform::CGRect onScreen = ok->convertRectToView(ok->bounds(), nullptr);
    EXPECT_GE(onScreen.origin.x, 0);
    EXPECT_LE(onScreen.origin.x + onScreen.size.width, window->bounds().size.width);
    picker->saveObject();
    EXPECT_EQ(held(l), 12u);
    platform::TextMeasurer::setCurrent(platform::TextMeasurer::fixed());
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("en");
}

// Typed through the driver on the German keypad, 21 of an article limited to 20: the apply button keeps the
// picker open with 20 and an alert that says why; the picture shows both.
TEST_F(PickerContextsTest, TheKeypadPictureTellsAQuantityAboveTheMaximum) {
    platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango());
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("de");
    object->perOrder = 20;
    object->maximum = 20;
    auto l = listHolding(2);
    tap(l, true, kPickerContextBasket);
    ASSERT_TRUE(picker->isShown());
    picker->toggle();
    std::string picture = screenstest::pictureDir() + "/picker-keypad-adjusted-phone-de.png";
    std::istringstream script("tap tag 2\n"
                              "tap tag 1\n"
                              "tap text \"\u00DCbernehmen\"\n"
                              "wait alert 5\n"
                              "screenshot " + picture + "\n"
                              "expect legible\n");
    std::ostringstream out, err;
    platform::Driver driver(out, err);
    int status = driver.run(script, "keypad");
    EXPECT_EQ(status, 0) << err.str() << out.str();
    const auto& told = platform::UIAlertBase::history().back();
    EXPECT_EQ(told.title, "Menge angepasst");
    EXPECT_EQ(told.message, "21 Stk. sind nicht m\u00F6glich (h\u00F6chstens 20 Stk.). Die Menge ist jetzt 20 Stk.");
    EXPECT_EQ(held(l), 2u);
    EXPECT_EQ(picker->numField()->text(), "20");
    platform::UIAlertBase::dismissAllSilently();
    picker->saveObject();
    EXPECT_EQ(held(l), 20u);
    platform::TextMeasurer::setCurrent(platform::TextMeasurer::fixed());
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("en");
}

}  // namespace

namespace {

// A turn of the phone's status bar dismisses the picker without saving.
TEST_F(PickerContextsTest, TurningThePhoneDismissesThePicker) {
    auto l = listHolding(2);
    tap(l, true, kPickerContextBasket);
    ASSERT_TRUE(picker->isShown());
    platform::NotificationCenter::defaultCenter().post(platform::UIApplicationDidChangeStatusBarOrientationNotification);
    EXPECT_FALSE(picker->isShown());
    EXPECT_EQ(held(l), 2u);
    // Not shown, it no longer listens.
    tap(l, false, kPickerContextCatalogueCell);
    platform::NotificationCenter::defaultCenter().post(platform::UIApplicationDidChangeStatusBarOrientationNotification);
    EXPECT_EQ(held(l), 3u);
}

}  // namespace

// The shop's limit per article (the demo's 999) below the article's own maximum per order: a quick add at the
// limit says that the maximum is reached (not that the list failed to store it), and a wheel quantity above it
// is saved as the limit and the user is told so.
TEST_F(PickerContextsTest, TheShopsLimitPerArticleIsNamedWhenAnAddOrAChoiceReachesIt) {
    struct ShopLimitContext : AggregateContext {
        std::shared_ptr<config::ZDRShopConfig> shopConfig() override {
            return std::const_pointer_cast<config::ZDRShopConfig>(ListShopConfig::get());
        }
    };
    auto before = AggregateContext::shared();
    AggregateContext::setShared(std::make_shared<ShopLimitContext>());
    struct Restore {
        std::shared_ptr<AggregateContext> context;
        ~Restore() { AggregateContext::setShared(context); }
    } restore{before};
    object->perOrder = 2000;
    object->maximum = 2000;

    auto full = listHolding(999);
    tap(full, false, kPickerContextCatalogueCell);
    EXPECT_EQ(picker->lastOutcome(), Outcome::MaximumReached);
    EXPECT_EQ(lastAlertTitle(), "The maximum per order is reached.");
    EXPECT_EQ(held(full), 999u);

    auto some = listHolding(2);
    tap(some, true, kPickerContextBasket);
    ASSERT_TRUE(picker->isShown());
    picker->viewDidAppear(false);
    picker->selectRow(picker->datasource()->rowForQuantity(1500), false);
    picker->saveObject();
    EXPECT_EQ(held(some), 999u);
    EXPECT_EQ(lastAlertTitle(), "Quantity adjusted");
    EXPECT_EQ(platform::UIAlertBase::history().back().message, "1500 pcs. is not possible (at most 999 pcs.). The quantity is now 999 pcs.");
}
