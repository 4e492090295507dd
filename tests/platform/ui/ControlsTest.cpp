/*
 * Drives buttons, switches, pickers, text fields and other controls in a 320 by 480 window and
 * checks what they report, how they lay themselves out and what they draw. Touches go in through
 * the window and typed text through the responder that has the focus. Control events, delegate
 * calls and notifications can be written into the fixture's one events list, so the order between
 * them can be compared as well as their number. Drawing is checked on the operations a layer
 * recorded or on the pixels of a snapshot. Two tests also write a PNG for a person to look at.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>
#include "UiTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

class ControlsTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Ends editing by force, so that a field whose delegate refuses to end does not keep the
        // focus beyond its test.
        window->endEditing(true);
        UiTest::TearDown();
    }
    // Records every event of the control by name.
    void record(UIControl& control) {
        static const std::pair<unsigned, const char*> names[] = {
            {UIControlEventTouchDown, "down"},         {UIControlEventTouchDragInside, "dragInside"},
            {UIControlEventTouchDragOutside, "dragOutside"}, {UIControlEventTouchDragExit, "exit"},
            {UIControlEventTouchDragEnter, "enter"},   {UIControlEventTouchUpInside, "upInside"},
            {UIControlEventTouchUpOutside, "upOutside"}, {UIControlEventTouchCancel, "cancel"},
            {UIControlEventValueChanged, "valueChanged"}, {UIControlEventEditingDidBegin, "editingDidBegin"},
            {UIControlEventEditingChanged, "editingChanged"}, {UIControlEventEditingDidEnd, "editingDidEnd"},
            {UIControlEventEditingDidEndOnExit, "didEndOnExit"},
        };
        for (auto [event, name] : names) {
            std::string n = name;
            // The fixture is the target, which is the key a test passes to removeTarget later. The
            // name is captured as a copy of its own, so the callback does not depend on the loop's
            // variables.
            control.addTarget(this, [this, n](UIControl&, const UIEvent*) { events.push_back(n); }, event);
        }
    }
    std::shared_ptr<UIWindow> window;
    std::vector<std::string> events;
};

TEST_F(ControlsTest, ButtonSendsTouchEventsToItsTargets) {
    auto button = UIButton::buttonWithType(UIButtonType::RoundedRect);
    button->setFrame(CGRectMake(20, 20, 100, 40));
    window->addSubview(button);
    record(*button);

    window->tap({50, 40});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "upInside"}));

    events.clear();
    auto touch = window->touchDown({50, 40});
    EXPECT_TRUE(button->isHighlighted());
    window->touchMove(touch, {60, 80});    // within the slop: still inside
    window->touchMove(touch, {300, 400});  // far away
    EXPECT_FALSE(button->isHighlighted());
    window->touchUp(touch);
    // The move far away gives two events, dragOutside and then exit. The release out there ends
    // the touch with upOutside in place of upInside.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "dragInside", "dragOutside", "exit", "upOutside"}));

    events.clear();
    // Takes away the touch-down registration alone; the other events recorded for the same target
    // still arrive.
    button->removeTarget(this, UIControlEventTouchDown);
    window->tap({50, 40});
    EXPECT_EQ(events, (std::vector<std::string>{"upInside"}));

    events.clear();
    button->setEnabled(false);
    window->tap({50, 40});
    EXPECT_TRUE(events.empty());
}

TEST_F(ControlsTest, ButtonStateValuesFallBackToNormal) {
    UIButton button(CGRectMake(0, 0, 200, 40));
    button.setTitle("Buy", UIControlStateNormal);
    button.setTitle("Bought", UIControlStateSelected);
    button.setTitleColor(UIColor::redColor(), UIControlStateHighlighted);
    EXPECT_EQ(button.currentTitle(), "Buy");
    button.setHighlighted(true);
    // Each value falls back by itself: the highlighted state has a colour but no title, so the
    // title stays "Buy" while the colour turns red.
    EXPECT_EQ(button.currentTitle(), "Buy");
    EXPECT_TRUE(sameColor(button.titleLabel()->textColor(), UIColor::redColor()));
    button.setSelected(true);  // highlighted + selected falls back to selected
    EXPECT_EQ(button.currentTitle(), "Bought");
    EXPECT_EQ(button.titleLabel()->text(), "Bought");

    // Title and image side by side, centred in the content rectangle (fixed metric: bold 15 → 9 points a letter).
    button.setSelected(false);
    button.setHighlighted(false);
    button.setImage(UIImage::imageWithBitmap(Bitmap{20, 10, std::vector<uint32_t>(200, 0xFF000000)}), UIControlStateNormal);
    button.setContentEdgeInsets(UIEdgeInsetsMake(0, 10, 0, 0));
    // The button is in no window here, so the test asks for the layout itself.
    button.layoutIfNeeded();
    // 190 points of content width, 20 + 27 taken: 72 to the left of the pair.
    EXPECT_EQ(button.imageView()->frame(), CGRectMake(10 + 72, 15, 20, 10));
    // The title starts where the picture ends. The free space is 190 - 20 - 27 = 143, half of it
    // is 71.5, and the pair lands on the whole point 72 after the inset of 10.
    EXPECT_EQ(button.titleLabel()->frame().origin.x, 10 + 72 + 20);
}

// A disabled button draws its background picture faded, as it fades its image, unless it has a picture of its
// own for the disabled state: a button that cannot be pressed must not look as one that can.
TEST_F(ControlsTest, ADisabledButtonFadesItsBackgroundPicture) {
    auto white = UIImage::imageWithBitmap(Bitmap{10, 10, std::vector<uint32_t>(100, 0xFFFFFFFF)});
    // Draws the button over black and returns the red value of its middle pixel. As the picture is
    // white, this reads as its opacity: 255 is full and 128 about half.
    auto drawn = [&](bool enabled, bool ownDisabledPicture, bool adjusts) {
        auto ground = std::make_shared<UIView>(CGRectMake(0, 0, 40, 20));
        ground->setBackgroundColor(UIColor::blackColor());
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(0, 0, 40, 20));
        button->setBackgroundImage(white, UIControlStateNormal);
        if (ownDisabledPicture) button->setBackgroundImage(white, UIControlStateDisabled);
        button->setAdjustsImageWhenDisabled(adjusts);
        button->setEnabled(enabled);
        ground->addSubview(button);
        return ground->snapshotImage(1)->bitmap().rgbaAt(20, 10).r;
    };
    EXPECT_EQ(drawn(true, false, true), 255);
    EXPECT_NEAR(drawn(false, false, true), 128, 2);
    EXPECT_EQ(drawn(false, true, true), 255);
    // With the adjusting turned off, the normal picture stays at full strength on a disabled
    // button.
    EXPECT_EQ(drawn(false, false, false), 255);
}

// A subclass that moves its title, as screens do.
class TitleBelowButton : public UIButton {
public:
    using UIButton::UIButton;
    // Takes the lowest 10 points of the content rectangle: with a content of 60 by 60, y is 60 -
    // 10 = 50.
    CGRect titleRectForContentRect(const CGRect& content) const override {
        return CGRectMake(content.origin.x, CGRectGetMaxY(content) - 10, content.size.width, 10);
    }
};

TEST_F(ControlsTest, TitleRectCanBeOverridden) {
    auto button = std::make_shared<TitleBelowButton>(CGRectMake(0, 0, 60, 60));
    button->setTitle("Info", UIControlStateNormal);
    button->layoutIfNeeded();
    EXPECT_EQ(button->titleLabel()->frame(), CGRectMake(0, 50, 60, 10));
}

TEST_F(ControlsTest, SegmentedControlSwitchAndPickerReportValueChanges) {
    auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"List", "Grid", "Map"});
    segments->setFrame(CGRectMake(10, 10, 300, 44));
    window->addSubview(segments);
    record(*segments);
    // Three segments share 300 points from x 10 on, so x 160 lies 150 points in, on the middle one
    // (index 1), and the later tap at 260 lies 250 points in, on the last (index 2).
    window->tap({160, 30});
    window->tap({160, 30});  // the same segment again: no change
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "valueChanged"), 1);

    events.clear();
    // Starts at a value that is not expected, so the 2 checked below can only come from the
    // handler.
    long seen = -2;
    segments->setMomentary(true);
    // A momentary control has its selection only while the action runs: the handler reads 2, and
    // after the tap the index is kNoSegment. Code that needs the index must read it inside the
    // handler.
    segments->addTarget(nullptr, [&](UIControl& c, const UIEvent*) {
        seen = static_cast<UISegmentedControl&>(c).selectedSegmentIndex();
    }, UIControlEventValueChanged);
    window->tap({260, 30});
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(segments->selectedSegmentIndex(), UISegmentedControl::kNoSegment);

    auto toggle = std::make_shared<UISwitch>(CGRectMake(10, 100, 10, 10));
    // The size of 10 by 10 given above is not kept; a switch has its own fixed size.
    EXPECT_EQ(toggle->frame().size, CGSizeMake(UISwitch::kWidth, UISwitch::kHeight));
    window->addSubview(toggle);
    events.clear();
    record(*toggle);
    window->tap({30, 110});
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(std::count(events.begin(), events.end(), "valueChanged"), 1);
    toggle->setOn(false);  // programmatic: no action
    // The count is still the 1 from the tap, so setOn has added no event.
    EXPECT_EQ(std::count(events.begin(), events.end(), "valueChanged"), 1);

    struct Sizes : UIPickerViewDataSource, UIPickerViewDelegate {
        std::vector<std::string> picked;
        long numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
        long numberOfRowsInComponent(UIPickerView&, long) override { return 3; }
        std::optional<std::string> titleForRow(UIPickerView&, long row, long) override {
            return std::vector<std::string>{"S", "M", "L"}[size_t(row)];
        }
        void didSelectRow(UIPickerView& p, long row, long component) override {
            // Asks the picker for the title and not the list above, so the recorded word also
            // shows that the picker passes its delegate's titles on.
            picked.push_back(p.titleForRow(row, component));
        }
    };
    auto sizes = std::make_shared<Sizes>();
    auto picker = std::make_shared<UIPickerView>(CGRectMake(0, 200, 320, 216));
    picker->setDataSource(sizes);
    picker->setDelegate(sizes);
    window->addSubview(picker);
    window->tap({160, 200 + 190});  // below the band: the next row
    window->tap({160, 200 + 190});
    window->tap({160, 200 + 190});  // no row after the last: stays
    // The picker starts on "S", so the first tap already gives "M". The third tap cannot move on,
    // yet it reports the last row once more.
    EXPECT_EQ(sizes->picked, (std::vector<std::string>{"M", "L", "L"}));
    picker->selectRow(0, 0, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    // Choosing a row from code moves the picker without calling didSelectRow, so there are still
    // the three entries from the taps.
    EXPECT_EQ(sizes->picked.size(), 3u);
}

// Logs the field's questions and messages and answers them. Only two answers vary: whether editing
// may end, set through mayEnd, and whether a change is accepted, which depends on the typed text.
class FieldLog : public UITextFieldDelegate {
public:
    // Not owned. note() uses it unchecked, so it must be set before the field sends its first
    // message; the test points it at the fixture's events to mix delegate calls with control
    // events.
    std::vector<std::string>* log = nullptr;
    bool mayEnd = true;
    // note() returns nothing, so the comma operator runs it first and then yields the answer.
    bool textFieldShouldBeginEditing(UITextField&) override { return note("shouldBegin"), true; }
    void textFieldDidBeginEditing(UITextField&) override { note("didBegin"); }
    bool textFieldShouldEndEditing(UITextField&) override { return note("shouldEnd"), mayEnd; }
    void textFieldDidEndEditing(UITextField&) override { note("didEnd"); }
    bool shouldChangeCharactersInRange(UITextField&, NSRange r, const std::string& s) override {
        note("shouldChange " + std::to_string(r.location) + "," + std::to_string(r.length) + " '" + s + "'");
        // Refuses a "!" on its own and accepts everything else, including the empty string that a
        // deletion sends.
        return s != "!";
    }
    bool textFieldShouldClear(UITextField&) override { return note("shouldClear"), true; }
    bool textFieldShouldReturn(UITextField& field) override {
        note("shouldReturn");
        // Resigning inside the call ends editing before the method returns, so shouldEnd, didEnd
        // and editingDidEnd are logged straight after shouldReturn.
        field.resignFirstResponder();
        return false;
    }
    void note(const std::string& s) { log->push_back(s); }
};

TEST_F(ControlsTest, TextFieldTellsItsDelegateInOrder) {
    auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 300, 31));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    window->addSubview(field);
    auto delegate = std::make_shared<FieldLog>();
    delegate->log = &events;
    field->setDelegate(delegate);
    record(*field);
    // Listens to this field alone and writes into the same list, which fixes the notification's
    // place right after editingChanged.
    auto token = NotificationCenter::defaultCenter().addObserver(UITextFieldTextDidChangeNotification, field.get(),
                                                                 [&](const Notification&) { events.push_back("notified"); });

    window->tap({100, 25});
    EXPECT_TRUE(field->isFirstResponder());
    auto input = std::dynamic_pointer_cast<UIKeyInput>(UIResponder::currentFirstResponder());
    ASSERT_TRUE(input);
    input->insertText("ab");
    input->insertText("!");  // refused
    input->deleteBackward();
    EXPECT_EQ(field->text(), "a");
    // Editing begins between the touch-down event and upInside. The ranges follow the text: the
    // "!" is asked for at 2,0, behind "ab", and the deletion is the range 1,1 replaced by nothing.
    // The refused "!" leaves only its question, with no editingChanged and no notification.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "shouldBegin", "didBegin", "editingDidBegin", "upInside",
                                                "shouldChange 0,0 'ab'",
                                                "editingChanged", "notified", "shouldChange 2,0 '!'",
                                                "shouldChange 1,1 ''", "editingChanged", "notified"}));

    events.clear();
    delegate->mayEnd = false;
    // A delegate that refuses keeps the field editing, and nothing but the question is sent.
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isEditing());
    delegate->mayEnd = true;
    // In this one-line field a line break counts as the Return key: it leads to
    // textFieldShouldReturn, without a shouldChange question before it.
    input->insertText("\n");
    EXPECT_FALSE(field->isFirstResponder());
    // The first shouldEnd belongs to the refused attempt, the second to the resign inside
    // textFieldShouldReturn.
    EXPECT_EQ(events, (std::vector<std::string>{"shouldEnd", "shouldReturn", "shouldEnd", "didEnd", "editingDidEnd",
                                                "didEndOnExit"}));

    // A forced end of editing does not ask, but tells.
    window->tap({100, 25});
    // Drops what the tap logged, so the list holds only the two attempts to end editing.
    events.clear();
    delegate->mayEnd = false;
    EXPECT_FALSE(window->endEditing(false));
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(field->isEditing());
    // The single shouldEnd comes from endEditing(false). The forced call adds didEnd and
    // editingDidEnd although mayEnd is still false.
    EXPECT_EQ(events, (std::vector<std::string>{"shouldEnd", "didEnd", "editingDidEnd"}));
    token.reset();
}

TEST_F(ControlsTest, TextFieldSecureEntryClearButtonAndSideViews) {
    auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 31));
    window->addSubview(field);
    field->setText("pässword");
    field->setSecureTextEntry(true);
    // One bullet stands for each character and not for each byte: "pässword" has eight characters,
    // but nine bytes in UTF-8, where "ä" takes two.
    EXPECT_EQ(field->displayedText(), "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    EXPECT_FALSE(field->isClearButtonShown());
    field->becomeFirstResponder();
    EXPECT_TRUE(field->isClearButtonShown());
    CGRect clear = field->clearButtonRectForBounds(field->bounds());
    // The rectangle is in the field's own coordinates; adding the field's origin of 10, 10 turns
    // its middle into a point of the window.
    window->tap({10 + CGRectGetMidX(clear), 10 + CGRectGetMidY(clear)});
    EXPECT_EQ(field->text(), "");
    // Clearing empties the text but does not end editing.
    EXPECT_TRUE(field->isFirstResponder());

    auto icon = std::make_shared<UIView>(CGRectMake(0, 0, 24, 24));
    field->setLeftView(icon);
    field->setLeftViewMode(UITextFieldViewMode::Always);
    EXPECT_EQ(field->textRectForBounds(field->bounds()).origin.x, 24);
    field->setLeftViewMode(UITextFieldViewMode::UnlessEditing);
    // The field still has the focus from above, so UnlessEditing hides the icon and the text moves
    // from 24 back to 0.
    EXPECT_EQ(field->textRectForBounds(field->bounds()).origin.x, 0);
}

// A field narrower than its text shows, while it is edited, the end where the caret is and the typing goes on;
// once editing ends it shows the text from its start again.
TEST_F(ControlsTest, AnEditedFieldShowsTheEndOfItsText) {
    auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 120, 31));
    field->setPlaceholder("E-Mail");
    window->addSubview(field);
    // Finds the line a person would see. The update pass brings the drawing up to date, and then
    // the first text operation is laid out again, because the operation may hold the whole text
    // and not just the visible part.
    auto shownLine = [&] {
        UIView::runUpdatePass();
        for (const auto& op : field->layer()->drawnContent()->ops()) {
            if (op.kind != RecordingContext::Kind::DrawText || !op.font) continue;
            // The recorded numbers at 2 and 4 serve as the width and the line break mode, so the
            // text is cut here by the same values it was drawn with.
            auto layout = TextLayout::make(op.text, *op.font, {op.numbers[2], 0}, NSLineBreakMode(int(op.numbers[4])), 1);
            return layout.lines.empty() ? std::string() : layout.lines[0].text;
        }
        return std::string("(nothing drawn)");
    };
    EXPECT_EQ(shownLine(), "E-Mail");
    field->becomeFirstResponder();
    field->insertText("kim.muster@example-shop.ch");
    std::string editing = shownLine();
    EXPECT_NE(editing.find("shop.ch"), std::string::npos) << editing;
    // "shop.ch" has 7 characters, so finding it 7 from the end means that the shown line ends with
    // it.
    EXPECT_EQ(editing.rfind("shop.ch"), editing.size() - 7) << editing;
    // For the eye, in the real fonts.
    TextMeasurer::setCurrent(nullptr);
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    UIView::runUpdatePass();
    auto image = field->snapshotImage(2);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->writePNG(std::string(SHOPCLIENT_BINARY_DIR) + "/edited-field.png"));
    field->resignFirstResponder();
    // The fixed metric is off from here on, so the check asks which part of the text is shown and
    // not for a width.
    std::string done = shownLine();
    // A search backwards from position 0 can match only at the very start, so 0 means that the
    // line begins with "kim.".
    EXPECT_EQ(done.rfind("kim.", 0), 0u) << done;
}

// A field that shrinks its text to fit (the quantity between minus and plus) shows a large number whole in a
// smaller font, down to its smallest size, instead of cutting its digits; a field that does not shrink cuts it.
TEST_F(ControlsTest, AShrinkingFieldShowsItsNumberWhole) {
    // One field to set up and the line expected in it. For example, "12345" takes 5 * 12 = 60
    // points at size 24 and 5 * 8.5 = 42.5 at 17, which fits into 44. Without shrinking, two
    // digits and the ellipsis take 36 points, while three digits and the ellipsis would take 48.
    struct Case {
        const char* text;
        bool adjusts;
        bool editing;
        const char* shown;
    };
    // Fixed metric: a letter is half the font size wide; 44 points of room.
    const Case cases[] = {
        {"12", true, false, "12"},              // fits at 24 points
        {"12345", true, false, "12345"},        // 60 points at 24, whole at 17
        {"12345", true, true, "12345"},         // also while typed
        {"12345678901", true, false, "12345678…"}, // not even at 8 points: cut there
        {"12345", false, false, "12…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 44, 31));
        field->setFont(UIFont::boldSystemFontOfSize(24));
        field->setAdjustsFontSizeToFitWidth(c.adjusts);
        field->setMinimumFontSize(8);
        field->setTextAlignment(NSTextAlignment::Center);
        field->setText(c.text);
        window->addSubview(field);
        // The focus is given before the update pass, so the drawing checked below is that of the
        // field being edited.
        if (c.editing) field->becomeFirstResponder();
        UIView::runUpdatePass();
        // Stays as it is when no text operation is found, so a field that draws no text fails the
        // comparison.
        std::string shown = "(nothing drawn)";
        double size = 0;
        for (const auto& op : field->layer()->drawnContent()->ops()) {
            if (op.kind != RecordingContext::Kind::DrawText || !op.font) continue;
            auto layout = TextLayout::make(op.text, *op.font, {op.numbers[2], 0}, NSLineBreakMode(int(op.numbers[4])), 1);
            shown = layout.lines.empty() ? std::string() : layout.lines[0].text;
            // Read from the font that was drawn with and not from the field's own font, because
            // only the drawing shows the shrinking. It has to stay between the minimum of 8 and
            // the field's 24.
            size = op.font->pointSize();
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_GE(size, 8);
        EXPECT_LE(size, 24);
        // Leaves the window without a field for the next case.
        field->removeFromSuperview();
    }
}

TEST_F(ControlsTest, TextViewContentHeightComesFromItsText) {
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 100, 40));
    // Fixed metric, 17 points: 8.5 points a letter, lines 21.25 high; 84 points of width hold 9 letters.
    view->setText("aaaa bbbb cccc");
    // "aaaa bbbb" is nine characters long and fills the first line, so "cccc" goes to a second: 2
    // * 21.25 + 16 = 58.5, rounded up to 59.
    EXPECT_EQ(view->contentSize().height, std::ceil(2 * 21.25 + 16));
    view->setText("");
    // An empty text still has the height of one line: 21.25 + 16 = 37.25, rounded up to 38.
    EXPECT_EQ(view->contentSize().height, std::ceil(21.25 + 16));
    window->addSubview(view);
    view->becomeFirstResponder();
    view->insertText("line\n");
    view->insertText("next");
    EXPECT_EQ(view->text(), "line\nnext");
    EXPECT_TRUE(view->isFirstResponder());  // a line break does not end editing
}

TEST_F(ControlsTest, SearchBarPassesItsFieldsEventsOn) {
    struct Log : UISearchBarDelegate {
        std::vector<std::string> calls;
        void searchBarTextDidBeginEditing(UISearchBar&) override { calls.push_back("begin"); }
        void textDidChange(UISearchBar&, const std::string& text) override { calls.push_back("text " + text); }
        void searchBarSearchButtonClicked(UISearchBar&) override { calls.push_back("search"); }
        void searchBarCancelButtonClicked(UISearchBar&) override { calls.push_back("cancel"); }
    };
    auto log = std::make_shared<Log>();
    auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 44));
    bar->setDelegate(log);
    bar->setShowsCancelButton(true);
    window->addSubview(bar);
    // Lays the bar out now, so that its field and its cancel button have their places before the
    // taps.
    bar->layoutIfNeeded();
    window->tap({100, 22});
    auto input = std::dynamic_pointer_cast<UIKeyInput>(UIResponder::currentFirstResponder());
    ASSERT_TRUE(input);
    input->insertText("lamp");
    // The line break is passed on as a search and not as a change of the text, so the log has no
    // second "text" entry.
    input->insertText("\n");
    // The frame can serve as window coordinates because the bar sits at the window's origin.
    CGRect cancel = bar->cancelButton()->frame();
    window->tap({CGRectGetMidX(cancel), CGRectGetMidY(cancel)});
    EXPECT_EQ(log->calls, (std::vector<std::string>{"begin", "text lamp", "search", "cancel"}));
}

// A form of controls, drawn for the eye.
TEST_F(ControlsTest, RendersAFormOfControls) {
    // Switches the fixed metric off, so the picture shows the text in the real fonts.
    TextMeasurer::setCurrent(nullptr);
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    root->setBackgroundColor(UIColor::colorWithRed(0.84, 0.86, 0.9));
    window->addSubview(root);
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
    root->addSubview(bar);
    // Two items are pushed, so the bar shows "Checkout" with a way back to "Basket".
    bar->pushNavigationItem(std::make_shared<UINavigationItem>("Basket"), false);
    auto checkout = std::make_shared<UINavigationItem>("Checkout");
    checkout->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done));
    bar->pushNavigationItem(checkout, false);
    auto search = std::make_shared<UISearchBar>(CGRectMake(0, 44, 320, 44));
    search->setPlaceholder("Search articles");
    search->setShowsCancelButton(true);
    root->addSubview(search);
    auto name = std::make_shared<UITextField>(CGRectMake(20, 100, 280, 31));
    name->setBorderStyle(UITextBorderStyle::RoundedRect);
    name->setPlaceholder("Name");
    root->addSubview(name);
    auto password = std::make_shared<UITextField>(CGRectMake(20, 140, 280, 31));
    password->setBorderStyle(UITextBorderStyle::RoundedRect);
    password->setSecureTextEntry(true);
    password->setText("secret");
    password->setClearButtonMode(UITextFieldViewMode::Always);
    root->addSubview(password);
    auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"Post", "Pick-up", "Express"});
    segments->setFrame(CGRectMake(20, 185, 280, 40));
    segments->setSelectedSegmentIndex(1);
    root->addSubview(segments);
    // The size can be zero, because a switch brings its own.
    auto toggle = std::make_shared<UISwitch>(CGRectMake(20, 240, 0, 0));
    toggle->setOn(true);
    root->addSubview(toggle);
    auto button = UIButton::buttonWithType(UIButtonType::RoundedRect);
    button->setFrame(CGRectMake(120, 235, 180, 37));
    button->setTitle("Place order", UIControlStateNormal);
    root->addSubview(button);
    auto info = UIButton::buttonWithType(UIButtonType::DetailDisclosure);
    info->setFrame(CGRectMake(20, 285, 22, 22));
    root->addSubview(info);
    auto notes = std::make_shared<UITextView>(CGRectMake(60, 280, 240, 60));
    notes->setText("Please ring twice; the parcel may go to the neighbour at number 12.");
    root->addSubview(notes);
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 436, 320, 44));
    // The flexible space takes up the free width and so moves "Lists" and "Edit" to the right end.
    toolbar->setItems({std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Add),
                       std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace),
                       std::make_shared<UIBarButtonItem>("Lists", UIBarButtonItemStyle::Bordered),
                       std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Edit)});
    root->addSubview(toolbar);
    // Keeps one field in editing while the snapshot is taken, so the picture shows that state
    // beside the fields at rest.
    name->becomeFirstResponder();
    name->insertText("Kim");
    UIView::runUpdatePass();
    auto image = root->snapshotImage(1);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->writePNG(std::string(SHOPCLIENT_BINARY_DIR) + "/controls-form.png"));
}

// The chosen row's band lies across the wheel's white face, not over the dark frame beside it.
TEST_F(ControlsTest, ThePickersBandStaysOnItsWheel) {
    struct Rows : UIPickerViewDataSource, UIPickerViewDelegate {
        long numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
        long numberOfRowsInComponent(UIPickerView&, long) override { return 3; }
        std::optional<std::string> titleForRow(UIPickerView&, long row, long) override { return "List " + std::to_string(row); }
    };
    auto rows = std::make_shared<Rows>();
    auto picker = std::make_shared<UIPickerView>(CGRectMake(0, 0, 320, 216));
    picker->setBackgroundColor(UIColor::blackColor());
    picker->setDataSource(rows);
    picker->setDelegate(rows);
    picker->setShowsSelectionIndicator(true);
    window->addSubview(picker);
    UIView::runUpdatePass();
    auto image = picker->snapshotImage(1);
    ASSERT_TRUE(image);
    // The face lies 2 points inside the component's rectangle at the sides and 8 at the top and
    // bottom. The two samples below are taken 2 points to either side of its left edge.
    CGRect face = CGRectInset(picker->rectForComponent(0), 2, 8);
    // Half of the picker's height of 216, which is where the chosen row's band lies.
    int mid = 108;
    auto frame = image->bitmap().rgbaAt(int(CGRectGetMinX(face)) - 2, mid);
    // The three channels together stay under 30 of a possible 765, which only a nearly black pixel
    // does.
    EXPECT_LT(frame.r + frame.g + frame.b, 30) << "the band spills onto the frame";
    auto band = image->bitmap().rgbaAt(int(CGRectGetMinX(face)) + 2, mid);
    // On the plain white face blue and red would be equal; more blue than red shows the band's
    // tint.
    EXPECT_GT(band.b, band.r) << "the band is on the face";
}

}  // namespace

namespace {

// A disabled field shows a choice made elsewhere (the form's country and date rows): its text keeps the text
// colour, so the chosen "Schweiz" does not read as the pale placeholder of an empty field.
TEST_F(ControlsTest, ADisabledFieldDrawsItsTextInItsTextColour) {
    // Draws a field with dark red text on white and counts two kinds of pixels: strong red ones,
    // which come from the text colour, and grey ones, which a pale text in place of the red would
    // add.
    auto inkOf = [&](bool enabled) {
        auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 200, 31));
        field->setBackgroundColor(UIColor::whiteColor());
        field->setTextColor(UIColor::colorWithRed(0.8, 0, 0));
        field->setText("Schweiz");
        field->setEnabled(enabled);
        window->addSubview(field);
        UIView::runUpdatePass();
        auto image = field->snapshotImage(1);
        field->removeFromSuperview();
        int red = 0, grey = 0;
        const Bitmap& b = image->bitmap();
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                auto p = b.rgbaAt(x, y);
                // The text colour has a red of 0.8 * 255 = 204 and no green or blue. Edge pixels
                // mixed half with white have about 127 in green and blue and are not counted.
                if (p.r > 120 && p.g < 60 && p.b < 60) ++red;
                // The limit of 230 keeps the white ground out; grey means that neighbouring
                // channels differ by less than 8.
                if (p.r < 230 && std::abs(p.r - p.g) < 8 && std::abs(p.g - p.b) < 8) ++grey;
            }
        return std::pair{red, grey};
    };
    auto [enabledRed, enabledGrey] = inkOf(true);
    auto [disabledRed, disabledGrey] = inkOf(false);
    // Without this floor, two drawings that both lack the text would count as equal.
    EXPECT_GT(enabledRed, 20);
    EXPECT_EQ(disabledRed, enabledRed);
    // Compared with the enabled field and not with 0, so grey that both drawings share does not
    // matter.
    EXPECT_EQ(disabledGrey, enabledGrey);
}

// Pickers and buttons draw for their bounds: resized (a turned device widens them), they draw again for the new
// size instead of keeping the old drawing.
TEST_F(ControlsTest, PickersAndButtonsDrawAgainWhenResized) {
    struct OneRow : UIPickerViewDataSource, UIPickerViewDelegate {
        long numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
        long numberOfRowsInComponent(UIPickerView&, long) override { return 1; }
        std::optional<std::string> titleForRow(UIPickerView&, long, long) override { return "List"; }
    };
    auto rows = std::make_shared<OneRow>();
    auto picker = std::make_shared<UIPickerView>(CGRectMake(0, 0, 320, 216));
    picker->setDataSource(rows);
    picker->setDelegate(rows);
    auto date = std::make_shared<UIDatePicker>(CGRectMake(0, 0, 320, 216));
    auto button = UIButton::buttonWithType(UIButtonType::RoundedRect);
    button->setFrame(CGRectMake(0, 0, 100, 37));
    const std::pair<const char*, std::shared_ptr<UIView>> views[] = {{"picker", picker}, {"date", date}, {"button", button}};
    for (const auto& [name, view] : views) {
        SCOPED_TRACE(name);
        window->addSubview(view);
        // Draws once at the first size, so there is a recording to compare with.
        view->layer()->display();
        ASSERT_TRUE(view->layer()->drawnContent());
        // Kept as a copy, because the layer's recording is read again after the resize.
        auto before = view->layer()->drawnContent()->descriptions();
        CGRect wider = view->frame();
        // The views grow from 320 to 480 points, the button from 100 to 260.
        wider.size.width += 160;
        view->setFrame(wider);
        view->layoutIfNeeded();
        // Draws only if the layer has been marked as out of date, so the test fails for a view
        // that does not ask for a new drawing when its size changes. A plain display() would draw
        // in any case and hide that.
        view->layer()->displayIfNeeded();
        EXPECT_NE(view->layer()->drawnContent()->descriptions(), before);
        view->removeFromSuperview();
    }
}

}  // namespace
