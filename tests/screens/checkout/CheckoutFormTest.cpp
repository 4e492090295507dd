// The form framework: rows from records, selection and missing input, the keyboard state machine and its insets,
// the bar button types, the bars and the busy state.
#include "CheckoutFormTestSupport.h"
#include "platform/Log.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutTextTableViewCell.h"
#include "toolkit/ZDRActivityBarButtonItem.h"

using namespace formtest;
using platform::NSIndexPath;

namespace {

CheckoutTableViewCellConfiguration textRow(std::string label, const std::shared_ptr<FormModel>& model, std::string key,
                                           bool mandatory = false) {
    auto record = row<CheckoutTextTableViewCell>("CheckoutTextTableViewCell", std::move(label), model, std::move(key));
    record.mandatory = mandatory;
    return record;
}

platform::Value keyboardInfo(const platform::CGRect& begin) {
    auto rect = [](const platform::CGRect& r) {
        return platform::Value(platform::Value::Dictionary{
            {"x", r.origin.x}, {"y", r.origin.y}, {"width", r.size.width}, {"height", r.size.height}});
    };
    return platform::Value(platform::Value::Dictionary{{platform::UIKeyboardFrameBeginUserInfoKey, rect(begin)},
                                                       {platform::UIKeyboardFrameEndUserInfoKey, rect(begin)}});
}

class CheckoutFormTest : public FormTest {};

// Each type gives its button: the title looked up by key, an activity button (with a spinner) or a plain one;
// types without a button give none.
TEST_F(CheckoutFormTest, ButtonTypesGiveTheirBarItems) {
    struct Case {
        int type;
        const char* titleKey;  // none: no button
        bool activity;
    };
    const Case cases[] = {
        {0, nullptr, false},         {1, "abort", false},          {2, nullptr, false},
        {3, "back", false},          {4, "button_cancel", false},  {5, "done", true},
        {6, "edit", true},           {7, "end", true},             {8, "button_login", true},
        {9, "new_company_account", false}, {10, "new_private_account", false}, {11, "next", true},
        {12, nullptr, false},        {13, "remark", false},        {14, "save", true},
        {15, "send", true},          {16, "take_from_address_book", false}, {17, nullptr, false},
        {-1, nullptr, false},
    };
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto item = form->buttonWithType(c.type);
        if (!c.titleKey) {
            EXPECT_FALSE(item);
            continue;
        }
        ASSERT_TRUE(item);
        auto activity = std::dynamic_pointer_cast<ZDRActivityBarButtonItem>(item);
        EXPECT_EQ(bool(activity), c.activity);
        EXPECT_EQ(activity ? activity->buttonTitle() : item->title(), CheckoutFormLook::localized(c.titleKey));
        EXPECT_EQ(item->style(), platform::UIBarButtonItemStyle::Bordered);
    }
    // The framework's own actions drive the flow.
    form->buttonWithType(3)->press();
    form->buttonWithType(11)->press();
    form->buttonWithType(14)->press();
    EXPECT_EQ(processor->moves, (std::vector<std::string>{"back 1", "next 1"}));
    EXPECT_EQ(form->actions, (std::vector<std::string>{"save"}));
}

TEST_F(CheckoutFormTest, TheBarSetUpPlacesTitleButtonsToolbarAndEditing) {
    show();
    form->setupViewWithTitel("Address", 3, 14, 16, 11, 2);
    auto item = form->navigationItem();
    EXPECT_EQ(item->titleView(), form->titleLabel());
    EXPECT_EQ(form->titleLabel()->text(), "Address");
    EXPECT_EQ(item->leftBarButtonItem()->title(), "Back");
    EXPECT_TRUE(std::dynamic_pointer_cast<ZDRActivityBarButtonItem>(item->rightBarButtonItem()));
    ASSERT_EQ(form->toolbarItems().size(), 3u);
    EXPECT_EQ(form->toolbarItems()[0]->title(), CheckoutFormLook::localized("take_from_address_book"));
    EXPECT_FALSE(navigation->isToolbarHidden());
    EXPECT_TRUE(form->tableView()->isEditing());

    // Both bottom types 0 hide the toolbar, except in the busy state.
    form->setupViewWithTitel("Address", 3, 2, 0, 0, 0);
    EXPECT_TRUE(form->toolbarItems().empty());
    EXPECT_FALSE(navigation->isToolbarHidden());
    EXPECT_FALSE(form->tableView()->isEditing());
    form->setupViewWithTitel("Address", 3, 11, 0, 0, 0);
    EXPECT_TRUE(navigation->isToolbarHidden());
    EXPECT_FALSE(form->activityView());
}

// Busy without a right button: "next" first, then its spinner under a glass pane; the next set-up with another
// type takes the pane away.
TEST_F(CheckoutFormTest, TheBusyStateShowsNextWithItsSpinnerUnderAGlassPane) {
    show();
    form->setupViewWithTitel("Summary", 3, 0, 0, 0, 0);
    form->setupViewWithTitel("Summary", 3, 2, 0, 0, 0);
    auto right = std::dynamic_pointer_cast<ZDRActivityBarButtonItem>(form->navigationItem()->rightBarButtonItem());
    ASSERT_TRUE(right);
    EXPECT_EQ(right->buttonTitle(), "Next");
    EXPECT_TRUE(right->isBusy());
    ASSERT_TRUE(form->activityView());
    EXPECT_EQ(form->activityView()->superview(), form->view());
    EXPECT_EQ(form->activityView()->frame(), form->view()->bounds());

    form->setupViewWithTitel("Summary", 3, 15, 0, 0, 0);
    EXPECT_FALSE(form->activityView());
    EXPECT_FALSE(right->isBusy());
}

// A plain button has no spinner of its own: while busy an activity button with its title takes its place.
TEST_F(CheckoutFormTest, ABusyPlainButtonStillShowsASpinner) {
    show();
    form->setupViewWithTitel("Login", 0, 4, 0, 0, 0);
    form->setupViewWithTitel("Login", 0, 2, 0, 0, 0);
    auto right = std::dynamic_pointer_cast<ZDRActivityBarButtonItem>(form->navigationItem()->rightBarButtonItem());
    ASSERT_TRUE(right);
    EXPECT_EQ(right->buttonTitle(), CheckoutFormLook::localized("button_cancel"));
    EXPECT_TRUE(right->isBusy());
    EXPECT_FALSE(right->activityIndicator()->isHidden());
    ASSERT_TRUE(form->activityView());
}

TEST_F(CheckoutFormTest, AFormWithoutSectionsPassesItsCheck) {
    show();
    EXPECT_TRUE(form->dataIsOk());
    EXPECT_FALSE(form->selectionIndexPath());
}

// The first failing mandatory row in section order, then row order, is marked and takes the keyboard; the check
// stops there.
TEST_F(CheckoutFormTest, TheFirstFailingMandatoryRowIsMarked) {
    form->sections = {{textRow("Street", model, "street", true), textRow("Name", model, "name", true)},
                      {textRow("Count", model, "name", true)}};
    show();
    EXPECT_FALSE(form->dataIsOk());
    ASSERT_TRUE(form->selectionIndexPath());
    EXPECT_EQ(*form->selectionIndexPath(), NSIndexPath::indexPathForRow(1, 0));
    EXPECT_TRUE(form->missingInput());
    auto cell = cellAt<CheckoutTextTableViewCell>(1);
    EXPECT_EQ(cell->mode(), CheckoutTemplateTableViewCell::kMissingInput);
    EXPECT_TRUE(cell->textField()->isFirstResponder());
    EXPECT_EQ(cellAt<CheckoutTextTableViewCell>(0, 1)->mode(), CheckoutTemplateTableViewCell::kNormal);
    // Marked rows stay drawn selected whatever the table asks.
    cell->setSelected(false, false);
    EXPECT_TRUE(cell->isSelected());

    model->values["name"] = "Ann";
    EXPECT_TRUE(form->dataIsOk());
}

// A failing row below the screen is scrolled in; its cell takes the mark and the keyboard when it appears.
TEST_F(CheckoutFormTest, AFailingRowOutOfViewIsScrolledInAndTakesTheKeyboard) {
    std::vector<CheckoutTableViewCellConfiguration> rows;
    for (int i = 0; i < 20; ++i) rows.push_back(textRow("Street " + std::to_string(i), model, "street", true));
    rows.push_back(textRow("Name", model, "name", true));
    form->sections = {rows};
    show();
    NSIndexPath last = NSIndexPath::indexPathForRow(20, 0);
    EXPECT_FALSE(form->visibleCell(last));
    EXPECT_FALSE(form->dataIsOk());
    advance(1);
    form->tableView()->layoutIfNeeded();
    auto cell = form->visibleCell(last);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->mode(), CheckoutTemplateTableViewCell::kMissingInput);
    EXPECT_TRUE(std::static_pointer_cast<CheckoutTextTableViewCell>(cell)->textField()->isFirstResponder());
}

TEST_F(CheckoutFormTest, ATapOnARowThatIsNotSelectableDoesNothing) {
    auto record = textRow("Street", model, "street");
    record.selectable = false;
    form->sections = {{record}};
    show();
    tapRow(0);
    EXPECT_FALSE(form->selectionIndexPath());
    EXPECT_EQ(form->keyboardState(), 0);
    EXPECT_FALSE(cellAt<CheckoutTextTableViewCell>(0)->textField()->isFirstResponder());
    EXPECT_EQ(cellAt<CheckoutTextTableViewCell>(0)->selectionStyle(), platform::UITableViewCellSelectionStyle::None);
}

// The keyboard state machine: each event from each state.
TEST_F(CheckoutFormTest, KeyboardStatesFollowTheirEvents) {
    enum Event { kNeed, kHide, kWillShow, kWillHide };
    struct Case {
        int from;
        Event event;
        int to;
    };
    const Case cases[] = {
        {0, kNeed, 1},     {1, kNeed, 1},     {2, kNeed, 2},     {3, kNeed, 2},
        {0, kHide, 0},     {1, kHide, 0},     {2, kHide, 3},     {3, kHide, 3},
        {0, kWillShow, 0}, {1, kWillShow, 2}, {2, kWillShow, 2}, {3, kWillShow, 3},
        {0, kWillHide, 0}, {1, kWillHide, 1}, {2, kWillHide, 2}, {3, kWillHide, 0},
    };
    form->sections = {{row<CheckoutTemplateTableViewCell>("CheckoutTemplateTableViewCell", "Plain")}};
    show();
    NSIndexPath path = NSIndexPath::indexPathForRow(0, 0);
    form->selectRowAtIndexPath(path, false);
    platform::CGRect keyboard = platform::CGRectMake(0, 480, 320, 216);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " event " + std::to_string(int(c.event)));
        form->setKeyboardState(c.from);
        switch (c.event) {
            case kNeed: form->needKeyboardAtIndexPath(path); break;
            case kHide: form->hideKeyboardAtIndexPath(path); break;
            case kWillShow: form->keyboardWillShow(keyboardInfo(keyboard)); break;
            case kWillHide: form->keyboardWillHide(); break;
        }
        EXPECT_EQ(form->keyboardState(), c.to);
    }
    // Another row than the selected one changes nothing.
    form->setKeyboardState(0);
    form->needKeyboardAtIndexPath(NSIndexPath::indexPathForRow(3, 0));
    EXPECT_EQ(form->keyboardState(), 0);
}

// The inset is the part of the keyboard over the table, in the interface's coordinates: its height upright, the
// keyboard's width (across the screen's short side) when the device is turned.
TEST_F(CheckoutFormTest, TheBottomInsetIsThePartOfTheKeyboardOverTheTable) {
    form->sections = {{textRow("Street", model, "street")}};
    show();
    platform::CGRect table = form->tableView()->convertRectToView(form->tableView()->bounds(), nullptr);
    double gap = 480 - (table.origin.y + table.size.height);
    form->keyboardWillShow(keyboardInfo(platform::CGRectMake(0, 480, 320, 216)));
    EXPECT_EQ(form->tableView()->contentInset().bottom, 216 - gap);
    EXPECT_EQ(form->tableView()->scrollIndicatorInsets().bottom, 216 - gap);
    form->setKeyboardState(3);
    form->keyboardWillHide();
    EXPECT_EQ(form->tableView()->contentInset().bottom, 0);

    // Turned: the keyboard lies along the screen's long side and is 162 across.
    platform::UIApplication::shared().rotateInterface(platform::UIInterfaceOrientation::LandscapeRight, 0);
    advance(1);
    table = form->tableView()->convertRectToView(form->tableView()->bounds(), nullptr);
    gap = 320 - (table.origin.y + table.size.height);
    form->keyboardWillShow(keyboardInfo(platform::CGRectMake(-162, 0, 162, 480)));
    EXPECT_EQ(form->tableView()->contentInset().bottom, 162 - gap);
    platform::UIApplication::shared().rotateInterface(platform::UIInterfaceOrientation::Portrait, 0);
}

// Moving from one field to the next keeps the keyboard and the insets; "Done" on the last gives both back.
TEST_F(CheckoutFormTest, SwitchingFieldsKeepsTheInsetsAndDoneResetsThem) {
    form->sections = {{textRow("Name", model, "name"), textRow("Street", model, "street")}};
    show();
    tapRow(0);
    EXPECT_EQ(form->keyboardState(), 2);
    double inset = form->tableView()->contentInset().bottom;
    EXPECT_GT(inset, 0);
    tapRow(1);
    EXPECT_EQ(form->keyboardState(), 2);
    EXPECT_EQ(form->tableView()->contentInset().bottom, inset);
    EXPECT_TRUE(cellAt<CheckoutTextTableViewCell>(1)->textField()->isFirstResponder());
    EXPECT_FALSE(cellAt<CheckoutTextTableViewCell>(0)->isFirstResponder());

    cellAt<CheckoutTextTableViewCell>(1)->textField()->insertText("\n");
    advance(1);
    EXPECT_EQ(form->keyboardState(), 0);
    EXPECT_EQ(form->tableView()->contentInset().bottom, 0);
    EXPECT_FALSE(form->selectionIndexPath());
    EXPECT_FALSE(platform::UIKeyboard::shared().isShown());
}

// A key path the target does not know is an error in the log and an empty row, never a crash; writing there is
// refused the same way.
TEST_F(CheckoutFormTest, AnUnknownKeyPathIsLoggedAndShowsAnEmptyRow) {
    std::vector<std::string> lines;
    auto previous = platform::log::setSink([&](platform::LogLevel level, const std::string& line) {
        if (level == platform::LogLevel::Error) lines.push_back(line);
    });
    form->sections = {{textRow("Zip", model, "address.zip", true)}};
    show();
    auto cell = cellAt<CheckoutTextTableViewCell>(0);
    EXPECT_EQ(cell->textField()->text(), "");
    EXPECT_FALSE(form->dataIsOk());
    cell->textField()->insertText("8");
    platform::log::setSink(previous);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("address.zip"), std::string::npos) << lines.front();
    EXPECT_NE(lines.front().find("FormModel"), std::string::npos) << lines.front();
}

}  // namespace

namespace {

using formtest::FormTest;

// With a keyboard toolbar, "next" and "back" walk the rows across sections and stop at the ends; the toolbar rides
// above the keyboard and counts in the inset.
TEST_F(FormTest, TheKeyboardToolbarWalksTheRows) {
    auto plain = row<CheckoutTemplateTableViewCell>("CheckoutTemplateTableViewCell", "Plain");
    form->sections = {{plain, plain}, {}, {plain}};
    form->initWithProcessor(processor);
    form->setHasKeyboardToolbar(true);
    show();
    ASSERT_TRUE(form->keyboardToolbar());
    EXPECT_EQ(form->keyboardToolbar()->items().size(), 3u);
    auto at = [](long row, long section) { return NSIndexPath::indexPathForRow(row, section); };
    form->forwardButtonAction();  // no selection: nothing
    EXPECT_FALSE(form->selectionIndexPath());
    form->selectRowAtIndexPath(at(0, 0), false);
    form->forwardButtonAction();
    EXPECT_EQ(*form->selectionIndexPath(), at(1, 0));
    form->forwardButtonAction();
    EXPECT_EQ(*form->selectionIndexPath(), at(0, 1));  // the first row of the next section, even when it is empty
    form->selectRowAtIndexPath(at(0, 2), false);
    form->forwardButtonAction();
    EXPECT_EQ(*form->selectionIndexPath(), at(0, 2));  // past the last row: nothing
    form->backwardButtonAction();
    EXPECT_EQ(*form->selectionIndexPath(), at(0, 1));  // the previous section is empty: its row 0
    form->selectRowAtIndexPath(at(0, 0), false);
    form->backwardButtonAction();
    EXPECT_EQ(*form->selectionIndexPath(), at(0, 0));

    form->keyboardWillShow(keyboardInfo(platform::CGRectMake(0, 264, 320, 216)));
    form->keyboardDidShow();
    platform::CGRect table = form->tableView()->convertRectToView(form->tableView()->bounds(), nullptr);
    double toolbar = navigation->toolbar()->frame().size.height;
    EXPECT_EQ(form->tableView()->contentInset().bottom, 216 - (480 - (table.origin.y + table.size.height)) + toolbar);
    EXPECT_EQ(form->keyboardToolbar()->superview(), form->view());
    platform::CGRect bar = form->keyboardToolbar()->convertRectToView(form->keyboardToolbar()->bounds(), nullptr);
    EXPECT_EQ(bar.origin.y + bar.size.height, 264);
    EXPECT_EQ(bar.size.width, 320);
}

}  // namespace
