/*
 * Checks the on-screen keyboard: where it lies in each interface orientation, which keys and title
 * sizes it offers, how an input accessory adds to its height, and what its will-show and will-hide
 * notifications say. The fixture opens a 320 by 480 window and records those notifications as
 * text, so a test can move the focus between fields and compare the record. Focus, orientation and
 * the keyboard belong to shared objects, so the fixture resets the application before and after a
 * test. Frames in notifications are in screen coordinates, while the keyboard window's own frame
 * is in interface points.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

// The notifications carry a frame as a value with four named numbers; this turns it back into a
// rect for describe.
CGRect rectOf(const Value& v) {
    return CGRectMake(v["x"].toDouble(), v["y"].toDouble(), v["width"].toDouble(), v["height"].toDouble());
}

class KeyboardTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The application object is shared by all tests in the process, so an orientation or first
        // responder left by an earlier one must go before the window is made key.
        UIApplication::shared().reset();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
        for (auto name : {UIKeyboardWillShowNotification, UIKeyboardWillHideNotification})
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, nullptr, [this](const Notification& n) {
                // One entry reads "name x,y,width,height -> x,y,width,height", the begin frame
                // first, so a single string comparison checks the kind of notification and both
                // frames.
                seen.push_back(n.name + " " + describe(rectOf(n.userInfo[UIKeyboardFrameBeginUserInfoKey])) + " -> " +
                               describe(rectOf(n.userInfo[UIKeyboardFrameEndUserInfoKey])));
            }));
    }
    void TearDown() override {
        // The order matters: editing ends while the window and the observers still exist, so a
        // last will-hide is still recorded in a live vector. Then the subscriptions go, and only
        // then is the application reset.
        window->endEditing(true);
        tokens.clear();
        UIApplication::shared().reset();
        UiTest::TearDown();
    }
    static std::string describe(const CGRect& r) {
        // The cast to long cuts fractions towards zero, so 264.7 would print as 264 and the
        // recorded strings compare whole points only. Negative origins keep their sign.
        auto n = [](double v) { return std::to_string(long(v)); };
        return n(r.origin.x) + "," + n(r.origin.y) + "," + n(r.size.width) + "," + n(r.size.height);
    }
    // The field must be in the window before it can take the focus there and be found by the
    // window's endEditing. Its 280 points leave 20 on both sides of the 320 point window; only y
    // differs between fields.
    std::shared_ptr<UITextField> field(double y) {
        auto f = std::make_shared<UITextField>(CGRectMake(20, y, 280, 31));
        f->setBorderStyle(UITextBorderStyle::RoundedRect);
        window->addSubview(f);
        return f;
    }
    std::shared_ptr<UIWindow> window;
    // The callbacks capture this and write to seen. Members are destroyed in reverse order, seen
    // before tokens, so TearDown clears the tokens itself while seen is still there.
    std::vector<Subscription> tokens;
    std::vector<std::string> seen;
};

TEST_F(KeyboardTest, FramesAreInScreenCoordinatesForEveryOrientation) {
    using O = UIInterfaceOrientation;
    // The screen stays 320 by 480 in all four cases; only the edge the keyboard lies on changes.
    // Hidden is the shown frame pushed out over that edge by the keyboard's thickness: in portrait
    // y goes from 480 - 216 = 264 to 480, in landscape left x goes from 320 - 162 = 158 to 320.
    struct Case {
        O orientation;
        CGRect shown, hidden;
    } cases[] = {
        {O::Portrait, CGRectMake(0, 264, 320, 216), CGRectMake(0, 480, 320, 216)},
        {O::PortraitUpsideDown, CGRectMake(0, 0, 320, 216), CGRectMake(0, -216, 320, 216)},
        // Landscape: the keyboard lies along the screen's left (right) edge, 162 points across.
        {O::LandscapeRight, CGRectMake(0, 0, 162, 480), CGRectMake(-162, 0, 162, 480)},
        {O::LandscapeLeft, CGRectMake(158, 0, 162, 480), CGRectMake(320, 0, 162, 480)},
    };
    for (const auto& c : cases) {
        // The frames and both conversions take the orientation from the shared application, so it
        // has to be set before any of them is called.
        UIApplication::shared().setStatusBarOrientation(c.orientation);
        EXPECT_EQ(UIKeyboard::frameInScreen(true, 0), c.shown) << int(c.orientation);
        EXPECT_EQ(UIKeyboard::frameInScreen(false, 0), c.hidden) << int(c.orientation);
        // In the interface the keyboard is always at the bottom, across the full width.
        bool landscape = UIInterfaceOrientationIsLandscape(c.orientation);
        // In landscape the interface is 480 by 320, so the 162 point keyboard starts at 320 - 162
        // = 158, whichever side of the screen it lies on.
        CGRect inInterface = UIKeyboard::convertRectFromScreen(c.shown);
        EXPECT_EQ(inInterface, CGRectMake(0, landscape ? 158 : 264, landscape ? 480 : 320, landscape ? 162 : 216));
        // Four different numbers, so that a swapped axis or a width taken for a height shows up in
        // the round trip.
        CGRect some = CGRectMake(10, 20, 30, 40);
        EXPECT_EQ(UIKeyboard::convertRectToScreen(UIKeyboard::convertRectFromScreen(some)), some);
    }
    // A form's table turned into screen coordinates: the part of the keyboard covering it, by the form's
    // formula (landscape right: keyboard width minus (table origin x minus table height)).
    UIApplication::shared().setStatusBarOrientation(O::LandscapeRight);
    CGRect table = UIKeyboard::convertRectToScreen(CGRectMake(0, 32, 480, 244));
    CGRect keyboard = UIKeyboard::frameInScreen(true, 0);
    // In landscape right the interface's y runs against the screen's x. The table spans y 32 to
    // 276, which is screen x 320 - 276 = 44 to 320 - 32 = 288, so its top edge is the rect's right
    // side. The covered part is then 162 - (288 - 244) = 118.
    double origin = table.origin.x + table.size.width;  // the table's interface origin, turned
    EXPECT_EQ(keyboard.size.width - (origin - 244), 162 - (320 - 32 - 244));
}

// A keyboard shown while the interface turns lies across the turned interface's bottom (its window in interface
// points, its keys the landscape height) and says where it went; turned back it is the portrait keyboard again.
TEST_F(KeyboardTest, AShownKeyboardFollowsTheInterfaceWhenItTurns) {
    auto f = field(40);
    f->becomeFirstResponder();
    auto& keyboard = UIKeyboard::shared();
    ASSERT_TRUE(UIApplication::shared().rotateInterface(UIInterfaceOrientation::LandscapeLeft));
    // A fatal check, because the next lines go through this pointer.
    ASSERT_TRUE(keyboard.keyboardWindow());
    EXPECT_EQ(keyboard.keyboardWindow()->frame(), CGRectMake(0, 158, 480, 162));
    // A subview's frame is relative to its window, so the keys start at 0,0 although the window
    // itself starts at y 158.
    EXPECT_EQ(keyboard.keyboardWindow()->subviews().front()->frame(), CGRectMake(0, 0, 480, 162));
    ASSERT_TRUE(UIApplication::shared().rotateInterface(UIInterfaceOrientation::Portrait));
    EXPECT_EQ(keyboard.keyboardWindow()->frame(), CGRectMake(0, 264, 320, 216));
    // Each turn posts a will-show that begins where the last one ended, with no will-hide between.
    // The landscape frame reads 158,0,162,480 here and 0,158,480,162 on the window: the same place
    // in screen and in interface coordinates.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "UIKeyboardWillShowNotification 0,480,320,216 -> 0,264,320,216",
                        "UIKeyboardWillShowNotification 0,264,320,216 -> 158,0,162,480",
                        "UIKeyboardWillShowNotification 158,0,162,480 -> 0,264,320,216",
                    }));
}

// A search bar drawn at the portrait width and then widened (a turned device) draws its ground and its field
// across the new width, not the old picture with the window showing beside it.
TEST_F(KeyboardTest, AWidenedSearchBarDrawsAcrossItsNewWidth) {
    auto wide = std::make_shared<UIWindow>(CGRectMake(0, 0, 568, 60));
    wide->setBackgroundColor(UIColor::whiteColor());
    auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 44));
    wide->addSubview(bar);
    // This first picture makes the bar draw itself at 320 points. Without it there would be no old
    // drawing for the wider frame to replace, and the test would prove nothing.
    uitest::writePicture(*wide, "keyboard-search-bar-portrait-width");
    bar->setFrame(CGRectMake(0, 0, 568, 44));
    auto picture = uitest::writePicture(*wide, "keyboard-search-bar-widened");
    ASSERT_TRUE(picture);
    const auto& bitmap = picture->bitmap();
    auto white = [](Bitmap::RGBA p) { return p.r == 255 && p.g == 255 && p.b == 255; };
    // Both samples lie past the old width of 320. At y 2 the point is above the field, on the
    // bar's ground; x 561 at half the bar's height is 7 points from the new right end, where the
    // field's border curves.
    EXPECT_FALSE(white(bitmap.rgbaAt(450, 2))) << "the bar's ground ends at its old width";
    EXPECT_FALSE(white(bitmap.rgbaAt(561, 22))) << "the field's border ends at its old width";
    // The window behind is white too, so this check says something only together with the two
    // before it: ground above, white field below.
    EXPECT_TRUE(white(bitmap.rgbaAt(450, 22)));  // inside the field
}

TEST_F(KeyboardTest, TheAccessoryIsShownAndCountedInTheKeyboardsHeight) {
    auto plain = field(40);
    auto withBar = field(90);
    auto bar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 320, 44));
    bar->setItems({std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace),
                   std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done)});
    withBar->setInputAccessoryView(bar);

    plain->becomeFirstResponder();
    // The focus moves straight from one field to the other. The height becomes 216 + 44 = 260 and
    // the top 480 - 260 = 220, and since the frame changed, a second will-show is posted.
    withBar->becomeFirstResponder();  // the keyboard grows by the accessory
    EXPECT_EQ(UIApplication::shared().keyboardFrame(), CGRectMake(0, 220, 320, 260));
    auto& keyboard = UIKeyboard::shared();
    ASSERT_TRUE(keyboard.keyboardWindow());
    EXPECT_EQ(keyboard.keyboardWindow()->frame(), CGRectMake(0, 220, 320, 260));
    EXPECT_EQ(bar->superview(), keyboard.keyboardWindow());
    // The bar sits at the window's origin, so a point in the bar is the same point in the keyboard
    // window. The tap below relies on this.
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 320, 44));
    // Its buttons take touches where they show.
    bool done = false;
    bar->items()[1]->setAction([&](UIBarButtonItem&) { done = true; });
    // The button frames are read next, so the layout has to be up to date first. Index 1 is the
    // Done item, after the flexible space.
    bar->layoutIfNeeded();
    CGRect button = bar->buttonViews()[1]->frame();
    keyboard.keyboardWindow()->tap({CGRectGetMidX(button), CGRectGetMidY(button)});
    EXPECT_TRUE(done);

    plain->becomeFirstResponder();
    EXPECT_EQ(bar->superview(), nullptr);
    // Ending the editing before the record is compared puts the will-hide in it; the one in
    // TearDown would come too late.
    window->endEditing(true);
    EXPECT_FALSE(keyboard.keyboardWindow());
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "UIKeyboardWillShowNotification 0,480,320,216 -> 0,264,320,216",
                        "UIKeyboardWillShowNotification 0,264,320,216 -> 0,220,320,260",
                        "UIKeyboardWillShowNotification 0,220,320,260 -> 0,264,320,216",
                        "UIKeyboardWillHideNotification 0,264,320,216 -> 0,480,320,216",
                    }));
}

// Holds no expectation: it writes a picture for a person to look at.
TEST_F(KeyboardTest, PictureOfTheKeyboardWithItsAccessory) {
    uitest::usePangoText();
    auto name = field(40);
    name->setPlaceholder("Name");
    auto bar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 320, 44));
    bar->setItems({std::make_shared<UIBarButtonItem>("Previous", UIBarButtonItemStyle::Bordered),
                   std::make_shared<UIBarButtonItem>("Next", UIBarButtonItemStyle::Bordered),
                   std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace),
                   std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done)});
    name->setInputAccessoryView(bar);
    name->becomeFirstResponder();
    name->insertText("Kim");
    uitest::writePicture(*window, "keyboard-accessory");
}

}  // namespace

namespace {

std::vector<std::string> titles(const std::vector<UIKeyboard::Key>& row) {
    std::vector<std::string> out;
    for (const auto& key : row) out.push_back(key.title);
    return out;
}

// The keys follow the first responder's keyboard type and return key, and change when the next field has others.
TEST_F(KeyboardTest, KeysFollowTheKeyboardTypeAndReturnKey) {
    struct Case {
        UIKeyboardType type;
        UIReturnKeyType returnKey;
        std::vector<std::string> firstRow, lastRow;
    };
    const std::vector<std::string> letters{"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"};
    const Case cases[] = {
        {UIKeyboardType::Default, UIReturnKeyType::Default, letters, {"123", "space", "return"}},
        {UIKeyboardType::ASCIICapable, UIReturnKeyType::Done, letters, {"123", "space", "Done"}},
        {UIKeyboardType::EmailAddress, UIReturnKeyType::Next, letters, {"123", "@", "space", ".", "Next"}},
        {UIKeyboardType::URL, UIReturnKeyType::Go, letters, {"123", ".", "/", ".com", "Go"}},
        {UIKeyboardType::NumbersAndPunctuation, UIReturnKeyType::Done,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, {"ABC", "space", "Done"}},
        {UIKeyboardType::NumberPad, UIReturnKeyType::Done, {"1", "2", "3"}, {"", "0", "delete"}},
        {UIKeyboardType::DecimalPad, UIReturnKeyType::Done, {"1", "2", "3"}, {".", "0", "delete"}},
        {UIKeyboardType::PhonePad, UIReturnKeyType::Done, {"1", "2", "3"}, {"+*#", "0", "delete"}},
    };
    // The pads are given Done as return key, yet their last row ends in delete: a pad has no
    // return key, so that trait does not show there.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        UITextInputTraits traits;
        traits.keyboardType = c.type;
        traits.returnKeyType = c.returnKey;
        auto rows = UIKeyboard::keysFor(traits);
        // Fatal, since front and back of an empty vector are undefined.
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(titles(rows.front()), c.firstRow);
        EXPECT_EQ(titles(rows.back()), c.lastRow);
        for (const auto& row : rows) {
            double units = 0;
            for (const auto& key : row) units += key.units;
            // A row is at most ten units wide, the width of the ten letter keys in the top row.
            // The tiny slack absorbs rounding when fractional units are added up.
            EXPECT_LE(units, 10.0 + 1e-9);
        }
    }
    auto mail = field(40), phone = field(100);
    mail->setKeyboardType(UIKeyboardType::EmailAddress);
    phone->setKeyboardType(UIKeyboardType::PhonePad);
    mail->becomeFirstResponder();
    EXPECT_EQ(UIKeyboard::shared().traits().keyboardType, UIKeyboardType::EmailAddress);
    phone->becomeFirstResponder();
    EXPECT_EQ(UIKeyboard::shared().traits().keyboardType, UIKeyboardType::PhonePad);
    // Neither field has an accessory, so the frame stays the same even though the keys change.
    EXPECT_EQ(seen.size(), 1u);  // one will-show: moving between fields posts nothing
}

TEST_F(KeyboardTest, PictureOfThePhonePad) {
    uitest::usePangoText();
    auto phone = field(40);
    phone->setPlaceholder("Phone");
    phone->setKeyboardType(UIKeyboardType::PhonePad);
    phone->becomeFirstResponder();
    phone->insertText("+41 44 000 00 00");
    uitest::writePicture(*window, "keyboard-phone-pad");
}

TEST_F(KeyboardTest, LongWordsFitTheirKeys) {
    // A phone's keyboard: 320 points wide, rows of 54 points. Words of other languages on the return and space
    // keys are drawn smaller rather than cut at the key's edge; short words keep the word size.
    uitest::usePangoText();
    // A unit is a tenth of the width, 320 / 10 = 32, and a row a quarter of the height, 216 / 4 =
    // 54.
    const double unit = 32, row = 54;
    const UIFontPtr wordSize = UIKeyboard::keyTitleFont("123", 2 * unit, row);
    struct Case {
        std::string title;
        double units;
    };
    const Case cases[] = {{"Recherche", 2.5}, {"Rechercher", 2}, {"Appel d'urgence", 2.5}, {"Notruf", 2}, {"espace", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const double key = c.units * unit;
        const UIFontPtr font = UIKeyboard::keyTitleFont(c.title, key, row);
        // On a key of 2 units, 64 points, the title may take 59.
        EXPECT_LE(sizeWithFont(c.title, font).width, key - 5);
        // A word that fits with 8 points to spare must not be shrunk: up to 56 points on a 64
        // point key. Between 56 and 59 either size is accepted, so the test does not pin the exact
        // point where shrinking starts.
        if (sizeWithFont(c.title, wordSize).width <= key - 8) {
            EXPECT_EQ(font->pointSize(), wordSize->pointSize());
        }
    }
    // Single letters are drawn larger than words, even on a key half as wide.
    EXPECT_GT(UIKeyboard::keyTitleFont("Q", unit, row)->pointSize(), wordSize->pointSize());
}

}  // namespace
