// The form rows: text and number fields with their input types and checks, the check-mark family, the switch,
// the action and add rows, the chooser with its list, and the comment row.
#include "CheckoutFormTestSupport.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIImageView.h"
#include "screens/checkout/CheckoutActionTableViewCell.h"
#include "screens/checkout/CheckoutAddTableViewCell.h"
#include "screens/checkout/CheckoutBoolTableViewCell.h"
#include "screens/checkout/CheckoutCheckMarkTableViewCell.h"
#include "screens/checkout/CheckoutChooserCellViewController.h"
#include "screens/checkout/CheckoutChooserTableViewCell.h"
#include "screens/checkout/CheckoutCommentTableViewCell.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutNumberTableViewCell.h"
#include "screens/checkout/CheckoutTextTableViewCell.h"
#include "toolkit/ZDRAccessoryView.h"
#include <cmath>

using namespace formtest;
using platform::UIKeyboardType;
using platform::UITextAutocapitalizationType;
using platform::Value;

namespace {

// Shows form rows built from records and checks what their cells draw, accept and write back. The
// shared state is the form model: cells read their value from it by key and write edits back to
// it, and its list of writes names the key of each edit. The helper methods only fill in records;
// a row exists once a test has put its record into the form's sections and called show(), and only
// then can it be tapped or its cell fetched. The static value checks need no form, since they work
// on a record alone. After a change to the model behind a row already on screen, the table must be
// reloaded and laid out before its cells are read.
class CheckoutFormRowsTest : public FormTest {
protected:
    // The default input type 1 is an editable one, so a test names a type only when it wants
    // something else, such as the read-only 0.
    CheckoutTableViewCellConfiguration text(std::string label, std::string key, bool mandatory = false, int inputType = 1) {
        auto record = row<CheckoutTextTableViewCell>("CheckoutTextTableViewCell", std::move(label), model, std::move(key));
        record.mandatory = mandatory;
        record.inputType = inputType;
        return record;
    }
    CheckoutTableViewCellConfiguration number(std::string key, bool mandatory) {
        auto record = row<CheckoutNumberTableViewCell>("CheckoutNumberTableViewCell", "Count", model, std::move(key));
        record.mandatory = mandatory;
        return record;
    }
    // A chooser record has two sources: its value lies under "country" and its choices under
    // "countries", both on the same model. The record holds the place of the choices and not the
    // list, so setCountries can change them after the record was made.
    CheckoutTableViewCellConfiguration chooser(std::string label, bool mandatory = false) {
        auto record = row<CheckoutChooserTableViewCell>("CheckoutChooserTableViewCell", std::move(label), model, "country");
        record.mandatory = mandatory;
        record.itemsTarget = object(model);
        record.itemsKeyPath = "countries";
        return record;
    }
    // Replaces the whole list of choices. It assigns straight into the model's values, so rows
    // already shown keep their old text and arrow until the table reloads.
    void setCountries(std::vector<std::shared_ptr<CheckoutChooserItem>> items) {
        Value::Array list;
        for (auto& item : items) list.push_back(object(item));
        model->values["countries"] = Value(list);
    }
};

// Each input type: whether the field edits, and the keyboard, capitals and secure entry it gets (type 0 and the
// types outside the table leave the traits as they were).
TEST_F(CheckoutFormRowsTest, InputTypesGiveKeyboardCapitalsAndSecureEntry) {
    // One line of the table: the expected return value of applyInputType, then the three traits
    // the field must have after the call.
    struct Case {
        int type;
        bool editable;
        UIKeyboardType keyboard;
        UITextAutocapitalizationType capitals;
        bool secure;
    };
    // The two kept values are ones that no type from 1 to 6 sets. A field that still has them
    // after the call therefore shows that the type left its traits alone; a value from the table
    // could not tell "unchanged" from "set to the same".
    const UIKeyboardType kept = UIKeyboardType::URL;
    const UITextAutocapitalizationType keptCapitals = UITextAutocapitalizationType::AllCharacters;
    const Case cases[] = {
        {0, false, kept, keptCapitals, false},
        {1, true, UIKeyboardType::ASCIICapable, UITextAutocapitalizationType::Sentences, false},
        {2, true, UIKeyboardType::ASCIICapable, UITextAutocapitalizationType::None, false},
        {3, true, UIKeyboardType::ASCIICapable, UITextAutocapitalizationType::None, true},
        {4, true, UIKeyboardType::NumbersAndPunctuation, UITextAutocapitalizationType::None, false},
        {5, true, UIKeyboardType::EmailAddress, UITextAutocapitalizationType::None, false},
        {6, true, UIKeyboardType::PhonePad, UITextAutocapitalizationType::None, false},
        {7, true, kept, keptCapitals, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each case gets a new field. With one shared field the secure entry that type 3 switches
        // on could carry over into the check of type 4.
        platform::UITextField field;
        field.setKeyboardType(kept);
        field.setAutocapitalizationType(keptCapitals);
        EXPECT_EQ(CheckoutTextTableViewCell::applyInputType(field, c.type), c.editable);
        EXPECT_EQ(field.keyboardType(), c.keyboard);
        EXPECT_EQ(field.autocapitalizationType(), c.capitals);
        EXPECT_EQ(field.isSecureTextEntry(), c.secure);
    }
    // A read-only row refuses editing; a tap still selects it.
    form->sections = {{text("Customer", "street", false, 0)}};
    show();
    tapRow(0);
    EXPECT_TRUE(form->selectionIndexPath());
    EXPECT_FALSE(cellAt<CheckoutTextTableViewCell>(0)->textField()->isFirstResponder());
}

// Runs the same values through both checks, because the two rows disagree about what counts as
// missing. No value at all fails both; 0 fails only the number row, where text accepts it; a
// single space passes both, so nothing is trimmed first. "x" also passes the mandatory number row,
// although it starts with no number. Without the mandatory flag each of these values passes.
TEST_F(CheckoutFormRowsTest, MandatoryTextAndNumberRowsCheckTheirValues) {
    struct Case {
        Value value;
        bool textOk, numberOk;
    };
    const Case cases[] = {
        {Value(), false, false}, {Value(""), false, true}, {Value(" "), true, true},
        {Value(0), true, false}, {Value(12), true, true},  {Value("x"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.debugDescription());
        // Both kinds of record read the key "name", so one assignment feeds all four checks below.
        model->values["name"] = c.value;
        EXPECT_EQ(CheckoutTextTableViewCell::dataIsOkOfCellConfiguration(text("Name", "name", true)), c.textOk);
        EXPECT_EQ(CheckoutNumberTableViewCell::dataIsOkOfCellConfiguration(number("name", true)), c.numberOk);
        EXPECT_TRUE(CheckoutTextTableViewCell::dataIsOkOfCellConfiguration(text("Name", "name", false)));
        EXPECT_TRUE(CheckoutNumberTableViewCell::dataIsOkOfCellConfiguration(number("name", false)));
    }
    // Leading blanks and a sign are accepted, then digits are read up to the first other
    // character: "7 pieces" gives 7 and " +5" gives 5. Text that does not start with a number,
    // such as "x1", gives 0. Twenty nines do not fit a long long and stop at its largest value
    // instead of wrapping round.
    for (auto [input, expected] : std::vector<std::pair<std::string, long long>>{
             {"42", 42}, {"7 pieces", 7}, {"-3", -3}, {" +5", 5}, {"x1", 0}, {"", 0}, {"99999999999999999999", 9223372036854775807LL}})
        EXPECT_EQ(CheckoutNumberTableViewCell::leadingInteger(input), expected) << input;
}

// The model follows every keystroke, before the field ends editing; the number row writes the number its text
// starts with.
TEST_F(CheckoutFormRowsTest, TypingWritesTheModelAtEveryKeystroke) {
    // Set before show(), so the cell finds 3 when it first fills its field. Direct assignments
    // like this one do not count as writes, which is why the list checked below holds only the two
    // edits of the name.
    model->values["count"] = 3;
    form->sections = {{text("Name", "name", true), number("count", true)}};
    show();
    EXPECT_EQ(cellAt<CheckoutNumberTableViewCell>(1)->textField()->text(), "3");
    tapRow(0);
    auto field = cellAt<CheckoutTextTableViewCell>(0)->textField();
    field->insertText("A");
    EXPECT_EQ(model->values["name"], Value("A"));
    field->insertText("nn");
    EXPECT_EQ(model->values["name"], Value("Ann"));
    // There is one write for each inserted piece of text, not for each character: "nn" adds a
    // single entry.
    EXPECT_EQ(model->writes, (std::vector<std::string>{"name", "name"}));
    EXPECT_TRUE(field->isEditing());

    tapRow(1);
    auto count = cellAt<CheckoutNumberTableViewCell>(1)->textField();
    EXPECT_TRUE(count->isFirstResponder());
    // The text goes in behind the 3 already in the field, giving "30 boxes", of which the leading
    // 30 is stored as a number.
    count->insertText("0 boxes");
    EXPECT_EQ(model->values["count"], Value(30));
    // insertText adds to what the field holds. Behind "30 boxes" the word would change nothing, as
    // the text would still start with 30, so the old text has to go first.
    count->setText("");
    count->insertText("many");
    EXPECT_EQ(model->values["count"], Value(0));
    // The name row passes with "Ann", but the 0 just stored fails the mandatory number row. The
    // check ends there and leaves row 1 selected.
    EXPECT_FALSE(form->dataIsOk());
    EXPECT_EQ(*form->selectionIndexPath(), platform::NSIndexPath::indexPathForRow(1, 0));
}

// Without a key path the row shows its target as the text and keeps the edits in the cell.
TEST_F(CheckoutFormRowsTest, ARowWithoutKeyPathShowsItsTargetAndKeepsEditsInTheCell) {
    auto record = text("Note", "");
    // Replaces the model that the helper put in as target with a plain value. The edit then
    // changes the cell's own target, and the model sees no write.
    record.target = Value("As agreed");
    form->sections = {{record}};
    show();
    auto cell = cellAt<CheckoutTextTableViewCell>(0);
    EXPECT_EQ(cell->textField()->text(), "As agreed");
    tapRow(0);
    cell->textField()->insertText("!");
    EXPECT_EQ(cell->target(), Value("As agreed!"));
    EXPECT_TRUE(model->writes.empty());
}

// The caption column is 35 % of the row and grows in steps of 50 for a wider caption; fonts and placeholder by
// the mandatory flag.
TEST_F(CheckoutFormRowsTest, TheCaptionColumnGrowsInStepsOfFifty) {
    form->sections = {{text("Name", "name", true), text("Delivery instructions", "street")}};
    show();
    auto shortCaption = cellAt<CheckoutTextTableViewCell>(0), longCaption = cellAt<CheckoutTextTableViewCell>(1);
    double width = shortCaption->contentView()->bounds().size.width;
    double column = std::round(width * 0.35);
    // The field starts 19 to the right of the column, rounded down. At a content width of 310, the
    // column is 108.5 wide and the field starts at 127, the floor of 127.5.
    EXPECT_EQ(shortCaption->textField()->frame().origin.x, std::floor(width * 0.35 + 19));
    // Measured with the label's own font, because mandatory and optional captions use different
    // ones and so differ in width. The 10 is room that the caption needs beyond its text.
    double needed = platform::sizeWithFont("Delivery instructions", longCaption->label()->font()).width + 10;
    // Repeats the cell's rule from the unrounded 35 %. With a column of 108.5 and a need of 170,
    // one step reaches 158.5, which is too little, and the second gives 208.5. The column grows by
    // whole steps, so it can end up wider than the caption needs.
    double grown = width * 0.35;
    while (grown < needed) grown += 50;
    // Guards the test itself: if the caption fitted into the plain column, the loop would not run
    // and the growth would go untested.
    EXPECT_GT(grown, column);
    EXPECT_EQ(longCaption->textField()->frame().origin.x, std::floor(grown + 19));
    EXPECT_EQ(shortCaption->label()->font()->fontName(), CheckoutFormLook::labelFont(true)->fontName());
    EXPECT_EQ(longCaption->label()->font()->fontName(), CheckoutFormLook::labelFont(false)->fontName());
    EXPECT_EQ(shortCaption->textField()->placeholder(), "required");
    EXPECT_EQ(longCaption->textField()->placeholder(), "optional");
    EXPECT_EQ(form->tableView()->rectForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0)).size.height,
              CheckoutFormLook::standardRowHeight());
}

// Two taps leave the value as it was, with a write after each; none counts as off; the row keeps no selection.
TEST_F(CheckoutFormRowsTest, TheSwitchRowFlipsAndWritesOnEveryTap) {
    auto record = row<CheckoutBoolTableViewCell>("CheckoutBoolTableViewCell", "Keep", model, "remember");
    // The flag is set to show that it does not demand a switch that is on: the form's check at the
    // end passes with the value false.
    record.mandatory = true;
    form->sections = {{record}};
    show();
    auto cell = cellAt<CheckoutBoolTableViewCell>(0);
    EXPECT_FALSE(cell->isBoolFieldOn());
    // Kept from before the first tap, as the picture for "off" that the tap must replace.
    auto off = cell->boolImageView()->image();
    tapRow(0);
    EXPECT_EQ(model->values["remember"], Value(true));
    EXPECT_NE(cell->boolImageView()->image(), off);
    EXPECT_FALSE(form->selectionIndexPath());
    tapRow(0);
    EXPECT_EQ(model->values["remember"], Value(false));
    EXPECT_EQ(model->writes.size(), 2u);
    EXPECT_TRUE(form->dataIsOk());
    EXPECT_EQ(cell->label()->frame().size.width, 95);
    // Measured from the right edge, so the expected place follows the width of the table, while
    // the label's width is a fixed number.
    EXPECT_EQ(cell->boolImageView()->frame().origin.x, cell->contentView()->bounds().size.width - 41);
}

// Every tap runs the action the record names; the row keeps no selection and shows the toolkit's arrow when the
// shop configures neither picture nor colour. An add row starts the form's insert action.
TEST_F(CheckoutFormRowsTest, ActionRowsRunTheirActionOnEveryTapAndAddRowsInsert) {
    auto action = row<CheckoutActionTableViewCell>("CheckoutActionTableViewCell", "New account");
    action.target = object(form);
    // For an action row the key path names an action on the target, which here is the form, and
    // not a value on the model.
    action.keyPath = "applyForNewAccountButtonAction:";
    // A copy that differs only in the action's name, so whatever this row does differently comes
    // from the unknown name.
    auto unknown = action;
    unknown.keyPath = "noSuchAction:";
    auto add = row<CheckoutAddTableViewCell>("CheckoutAddTableViewCell", "Add an address");
    form->sections = {{action, unknown, add}};
    show();
    tapRow(0);
    tapRow(0);
    EXPECT_EQ(form->actions, (std::vector<std::string>{"applyForNewAccountButtonAction:", "applyForNewAccountButtonAction:"}));
    EXPECT_FALSE(form->selectionIndexPath());
    // The demo shop draws the arrow in its colour; without picture or colour the toolkit's arrow shows.
    auto arrow = std::dynamic_pointer_cast<ZDRAccessoryView>(cellAt<CheckoutActionTableViewCell>(0)->accessoryView());
    ASSERT_TRUE(arrow);
    EXPECT_TRUE(arrow->arrowColor());
    tapRow(1);  // logged, nothing else
    tapRow(2);
    EXPECT_EQ(form->actions.back(), "insert 2");
    // Identifier and editing data belong to the cell class held by the record, so they can be read
    // without a cell. The identifier is not the class name passed to row() above.
    const CheckoutCellClass& cls = *add.cellClass;
    EXPECT_EQ(cls.identifier(), "CheckoutInsertTableViewCell");
    EXPECT_TRUE(cls.canEdit());
    EXPECT_EQ(cls.editingStyle(), 2);
    EXPECT_EQ(cls.cellActionType(), 1);

    // The configuration has to change before the cell is built, since the arrow is read straight
    // after construction, with no table or layout in between.
    useConfigBody("");
    CheckoutActionTableViewCell plain("CheckoutActionTableViewCell");
    EXPECT_FALSE(std::dynamic_pointer_cast<ZDRAccessoryView>(plain.accessoryView()));
    EXPECT_EQ(plain.accessoryType(), platform::UITableViewCellAccessoryType::DisclosureIndicator);
}

TEST_F(CheckoutFormRowsTest, CheckMarkRowsDrawTheirBoxAndPicture) {
    auto plain = row<CheckoutCheckMarkTableViewCell>("CheckoutCheckMarkTableViewCell", "Parcel");
    auto pictured = row<CheckoutCheckMarkTableViewCellDeletable>("CheckoutCheckMarkTableViewCellDeletable", "Invoice");
    pictured.image = platform::UIImage::imageNamed("shop.png");
    auto card = row<CheckoutCreditCardCheckMarkTableViewCellDeletable>("CheckoutCreditCardCheckMarkTableViewCellDeletable",
                                                                      "Card\n**** 4242");
    auto greyed = row<CheckoutCheckMarkTableViewCellNotSelectable>("CheckoutCheckMarkTableViewCellNotSelectable", "Pickup");
    form->sections = {{plain, pictured, card, greyed}};
    show();
    auto first = cellAt<CheckoutCheckMarkTableViewCell>(0), second = cellAt<CheckoutCheckMarkTableViewCell>(1);
    EXPECT_EQ(first->label()->frame().origin.x, 9);
    // A picture moves the caption 40 to the right, from 9 to 49; 30 of that is the picture's own
    // width.
    EXPECT_EQ(second->label()->frame().origin.x, 49);
    EXPECT_EQ(second->imageView()->frame().size, (platform::CGSize{30, 30}));
    // 3 draws the ticked box and 0 the empty one. Both are image views, so taking the tick away
    // changes the picture and does not remove the accessory.
    first->setAccessoryTypeZDR(3);
    auto ticked = std::dynamic_pointer_cast<platform::UIImageView>(first->accessoryView());
    ASSERT_TRUE(ticked);
    first->setAccessoryTypeZDR(0);
    auto empty = std::dynamic_pointer_cast<platform::UIImageView>(first->accessoryView());
    ASSERT_TRUE(empty);
    // The ticked view's image is read only now, after the switch to the empty box. A cell that
    // changed the image of one view in place would make both pointers show the same picture and
    // fail here, so each call must set a view of its own.
    EXPECT_NE(empty->image(), ticked->image());
    EXPECT_EQ(cellAt<CheckoutCheckMarkTableViewCell>(2)->label()->numberOfLines(), 2);
    EXPECT_EQ(cellAt<CheckoutCheckMarkTableViewCell>(3)->label()->textColor(), platform::UIColor::grayColor());
    // These numbers follow UIKit's editing styles: 0 is none and 1 is delete. Only the two
    // deletable kinds offer deletion.
    EXPECT_EQ(plain.cellClass->editingStyle(), 0);
    EXPECT_EQ(pictured.cellClass->editingStyle(), 1);
    EXPECT_EQ(card.cellClass->editingStyle(), 1);
    // A greyed row still reacts to a tap when its record is selectable.
    tapRow(3);
    EXPECT_EQ(*form->selectionIndexPath(), platform::NSIndexPath::indexPathForRow(3, 0));
}

// The chooser's check: no choices pass; a value passes only when it is one of the choices' very objects.
TEST_F(CheckoutFormRowsTest, TheChooserChecksItsValueAmongTheChoices) {
    // Two separate objects of the same make, so that only their identity can tell the real choice
    // from the lookalike.
    auto method = std::make_shared<FormModel>(), lookalike = std::make_shared<FormModel>();
    EXPECT_TRUE(CheckoutChooserTableViewCell::dataIsOkOfCellConfiguration(chooser("Country", true)));
    setCountries({std::make_shared<CheckoutChooserItem>("Parcel", object(method))});
    // There is a choice now but still no value: that fails a mandatory row and passes an optional
    // one.
    EXPECT_FALSE(CheckoutChooserTableViewCell::dataIsOkOfCellConfiguration(chooser("Country", true)));
    EXPECT_TRUE(CheckoutChooserTableViewCell::dataIsOkOfCellConfiguration(chooser("Country", false)));
    model->values["country"] = object(lookalike);
    // The optional flag excuses only a missing value. One that is set but not among the choices
    // fails here too.
    EXPECT_FALSE(CheckoutChooserTableViewCell::dataIsOkOfCellConfiguration(chooser("Country", false)));
    model->values["country"] = object(method);
    EXPECT_TRUE(CheckoutChooserTableViewCell::dataIsOkOfCellConfiguration(chooser("Country", true)));
}

// A tap opens the chooser list with the row's query; choosing writes the item and goes back, and the row shows
// the new name when the form appears again. While the list is open the row opens nothing more.
TEST_F(CheckoutFormRowsTest, TheChooserOpensItsListAndTheChoiceComesBack) {
    platform::URLNavigator::shared().urlMap().fromPush("shopclient://checkout/chooserCell", "CheckoutChooserCellViewController");
    // The URL map is shared by the whole program. The destructor removes the entry on every way
    // out of the test, including the early return of a failed ASSERT, so that it cannot reach
    // later tests.
    struct Forget {
        ~Forget() { platform::URLNavigator::shared().urlMap().removeURL("shopclient://checkout/chooserCell"); }
    } forget;
    setCountries({std::make_shared<CheckoutChooserItem>("Austria", Value("AT")),
                  std::make_shared<CheckoutChooserItem>("Germany", Value("DE")),
                  std::make_shared<CheckoutChooserItem>("Mars", Value("MA"), false)});
    // This is the value of a choice, not its name. The row looks the value up among the choices
    // and shows "Austria".
    model->values["country"] = "AT";
    form->sections = {{chooser("Country", true), chooser("")}};
    show();
    auto cell = cellAt<CheckoutChooserTableViewCell>(0);
    EXPECT_EQ(cell->textField()->text(), "Austria");
    // Either form of arrow will do, since the shop's configuration decides which one is drawn.
    EXPECT_TRUE(cell->accessoryView() || cell->accessoryType() == platform::UITableViewCellAccessoryType::DisclosureIndicator);
    auto wide = cellAt<CheckoutChooserTableViewCell>(1);
    // No caption column is kept here: the value starts at 9 and takes the content width less 20,
    // which leaves 11 free on the right.
    EXPECT_EQ(wide->textField()->frame().origin.x, 9);
    EXPECT_EQ(wide->textField()->frame().size.width, wide->contentView()->bounds().size.width - 20);

    tapRow(0);
    auto list = std::dynamic_pointer_cast<CheckoutChooserCellViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->titleLabel()->text(), "Country");
    // Without a layout pass the new list has no cells yet, and cellForRowAtIndexPath would return
    // none.
    list->tableView()->layoutIfNeeded();
    auto austria = std::dynamic_pointer_cast<CheckoutCheckMarkTableViewCell>(
        list->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(austria);
    EXPECT_EQ(austria->accessoryType(), platform::UITableViewCellAccessoryType::Checkmark);
    EXPECT_TRUE(std::dynamic_pointer_cast<CheckoutCheckMarkTableViewCellNotSelectable>(
        list->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(2, 0))));
    list->tableView()->userSelectRowAtIndexPath(platform::NSIndexPath::indexPathForRow(2, 0));  // cannot be chosen
    EXPECT_EQ(navigation->topViewController(), list);
    list->tableView()->userSelectRowAtIndexPath(platform::NSIndexPath::indexPathForRow(1, 0));
    // Gives the way back to the form time to finish before the top controller is compared.
    advance(1);
    EXPECT_EQ(model->values["country"], Value("DE"));
    EXPECT_EQ(navigation->topViewController(), form);
    form->tableView()->layoutIfNeeded();
    EXPECT_EQ(cellAt<CheckoutChooserTableViewCell>(0)->textField()->text(), "Germany");

    // One choice: no arrow, but the list still opens; once open, a second tap opens nothing.
    setCountries({std::make_shared<CheckoutChooserItem>("Germany", Value("DE"))});
    form->tableView()->reloadData();
    form->tableView()->layoutIfNeeded();
    // Fetched again because a reload may give the row another cell; the old pointer could then
    // show outdated state.
    cell = cellAt<CheckoutChooserTableViewCell>(0);
    EXPECT_FALSE(cell->accessoryView());
    EXPECT_EQ(cell->accessoryType(), platform::UITableViewCellAccessoryType::None);
    size_t depth = navigation->viewControllers().size();
    // Both calls come before any time passes, so the second arrives while the list is still
    // opening. The cell is called directly because the form is no longer on top after the first.
    // The stack must grow by exactly one.
    cell->selectCell();
    cell->selectCell();
    advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), depth + 1);
}

// A chooser's value starts where the text rows' values start, with its arrow (several choices) and without
// (one), and its caption column grows with a long caption as theirs does.
TEST_F(CheckoutFormRowsTest, TheChooserValueLinesUpWithTheTextRows) {
    setCountries({std::make_shared<CheckoutChooserItem>("Austria", Value("AT")),
                  std::make_shared<CheckoutChooserItem>("Switzerland", Value("CH"))});
    model->values["country"] = "CH";
    form->sections = {{text("Town", "town", true), chooser("Country", true), text("Delivery instructions", "street"),
                       chooser("Delivery instructions")}};
    show();
    double textX = cellAt<CheckoutTextTableViewCell>(0)->textField()->frame().origin.x;
    auto withArrow = cellAt<CheckoutChooserTableViewCell>(1);
    // Guards the comparison that follows: without an arrow it would say nothing about the case
    // with several choices.
    ASSERT_TRUE(withArrow->accessoryView() || withArrow->accessoryType() != platform::UITableViewCellAccessoryType::None);
    // In UIKit an accessory narrows the content view. A column taken as 35 % of that narrower
    // width would start further left than in the text rows, and would move once the arrow is gone;
    // the same textX is therefore checked again below with one choice.
    EXPECT_EQ(withArrow->textField()->frame().origin.x, textX);
    EXPECT_EQ(withArrow->textField()->text(), "Switzerland");
    // The arrow may cost the value width only on its right side, where at least 10 must stay free.
    EXPECT_LE(platform::CGRectGetMaxX(withArrow->textField()->frame()), withArrow->contentView()->bounds().size.width - 10);
    // Rows 2 and 3 have the same long caption and are both optional, so font and measured width
    // agree and their columns must grow by the same steps.
    EXPECT_EQ(cellAt<CheckoutChooserTableViewCell>(3)->textField()->frame().origin.x,
              cellAt<CheckoutTextTableViewCell>(2)->textField()->frame().origin.x);

    setCountries({std::make_shared<CheckoutChooserItem>("Switzerland", Value("CH"))});
    form->tableView()->reloadData();
    form->tableView()->layoutIfNeeded();
    EXPECT_EQ(cellAt<CheckoutChooserTableViewCell>(1)->textField()->frame().origin.x, textX);
}

// The return key ends the editing without a line break; pasted line breaks stay; the height is fixed.
TEST_F(CheckoutFormRowsTest, TheCommentRowTakesNoTypedLineBreak) {
    form->sections = {{row<CheckoutCommentTableViewCell>("CheckoutCommentTableViewCell", "Comment", model, "comment")}};
    show();
    auto cell = cellAt<CheckoutCommentTableViewCell>(0);
    EXPECT_EQ(cell->textView()->text(), "Leave at the door");
    // The height is made of the caption's line, 24 of spacing and the 80 of the text view checked
    // below, rounded as a whole. The length of the comment plays no part in it.
    EXPECT_EQ(form->tableView()->rectForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0)).size.height,
              std::round(CheckoutFormLook::labelFont(true)->lineHeight() + 24 + 80));
    EXPECT_EQ(cell->textView()->frame().size.height, 80);
    tapRow(0);
    EXPECT_TRUE(cell->textView()->isFirstResponder());
    // State 2 means that the keyboard was asked for and has come up. The way back runs through 3,
    // while it is being hidden, to the 0 expected at the end.
    EXPECT_EQ(form->keyboardState(), 2);
    cell->textView()->insertText(", please\nring twice");
    EXPECT_EQ(model->values["comment"], Value("Leave at the door, please\nring twice"));
    // A line break inserted on its own counts as the return key and ends the editing, while the
    // one inside the longer text above was kept. The model must still hold the text from before
    // this call.
    cell->textView()->insertText("\n");
    advance(1);
    EXPECT_EQ(model->values["comment"], Value("Leave at the door, please\nring twice"));
    EXPECT_FALSE(cell->textView()->isFirstResponder());
    EXPECT_FALSE(form->selectionIndexPath());
    EXPECT_EQ(form->keyboardState(), 0);
}

}  // namespace
