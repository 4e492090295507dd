// The row and section records of the forms, and the order of country choices.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "screens/checkout/CheckoutChooserItem.h"
#include "screens/checkout/CheckoutDataSourceConfiguration.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"

namespace {

// Checks the plain records behind the checkout forms without building a table or a cell: the
// defaults of fresh records, the ordering of country items, and their access by key. The
// class-level answers, such as height and editing style, are asked through the record's cellClass.
// The ordering tests share two small helpers, one making an item from name and code, the other
// reducing a list to its names.
TEST(CheckoutFormRecordsTest, FreshRecordsHoldTheDefaults) {
    CheckoutDataSourceConfiguration section;
    EXPECT_EQ(section.numberOfSectionsInTableView, 0);
    EXPECT_EQ(section.numberOfRowsInSection, 0);
    EXPECT_FALSE(section.titleForHeaderInSection);
    // The row of a missing index path is a template row captioned "not set".
    const CheckoutTableViewCellConfiguration& row = section.cellConfiguration;
    EXPECT_EQ(row.cellClass->name, "CheckoutTemplateTableViewCell");
    EXPECT_EQ(row.cellClass->identifier(), "CheckoutTemplateTableViewCell");
    EXPECT_EQ(row.cellClass->heightFromCellConfiguration(row), 10.0);
    EXPECT_FALSE(row.cellClass->canEdit());
    EXPECT_EQ(row.cellClass->editingStyle(), 0);
    EXPECT_EQ(row.cellClass->cellActionType(), 0);
    EXPECT_TRUE(row.cellClass->dataIsOkOfCellConfiguration(row));
    EXPECT_EQ(row.label, "not set");
    EXPECT_FALSE(row.mandatory);
    EXPECT_EQ(row.inputType, 1);
    EXPECT_TRUE(row.selectable);
    EXPECT_TRUE(row.target.isNone());
    EXPECT_TRUE(row.keyPath.empty());
    EXPECT_FALSE(row.image);
}

std::shared_ptr<CheckoutChooserItem> country(const char* name, const char* code) {
    return std::make_shared<CheckoutChooserItem>(name, platform::Value(code));
}

// Reduces the items to names so that one comparison covers the whole order and a failure prints
// both lists.
std::vector<std::string> formRecordNames(const std::vector<std::shared_ptr<CheckoutChooserItem>>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item->name());
    return out;
}

TEST(CheckoutFormRecordsTest, SwitzerlandLeadsTheCountriesAndTheOthersFollowByName) {
    // The lower-case "ch" shows that the code is matched regardless of case. By name alone
    // Switzerland would come last of these three.
    std::vector<std::shared_ptr<CheckoutChooserItem>> items{country("Germany", "DE"), country("Switzerland", "ch"),
                                                            country("Austria", "AT")};
    std::sort(items.begin(), items.end(), CheckoutChooserItem::countryItemLess);
    EXPECT_EQ(formRecordNames(items), (std::vector<std::string>{"Switzerland", "Austria", "Germany"}));
}

// Two items that both carry CH are equivalent both ways, so a sort that meets them stays well defined.
TEST(CheckoutFormRecordsTest, TwoSwissItemsCompareEqual) {
    // The names differ on purpose: Schweiz and Suisse would be ordered by name if the shared code
    // did not decide first. Andorra precedes both alphabetically and still has to come after them.
    auto a = country("Schweiz", "CH"), b = country("Suisse", "ch"), c = country("Andorra", "AD");
    EXPECT_EQ(a->countryItemCompare(*b), std::weak_ordering::equivalent);
    EXPECT_EQ(b->countryItemCompare(*a), std::weak_ordering::equivalent);
    EXPECT_EQ(a->countryItemCompare(*c), std::weak_ordering::less);
    EXPECT_EQ(c->countryItemCompare(*a), std::weak_ordering::greater);
    // An item must not be less than itself, otherwise the comparison is no valid order for
    // std::sort.
    EXPECT_EQ(c->countryItemCompare(*c), std::weak_ordering::equivalent);

    // Many Swiss items among others: the sort keeps them first and in their original order when stable.
    std::vector<std::shared_ptr<CheckoutChooserItem>> items;
    // Multiples of 3 from 0 to 39 become Swiss items, which makes 14 of them and leaves 26 others.
    // Those all carry XX, so only their names can order them.
    for (int i = 0; i < 40; ++i) items.push_back(i % 3 ? country(("Land " + std::to_string(i)).c_str(), "XX")
                                                       : country(("Swiss " + std::to_string(i)).c_str(), "CH"));
    std::stable_sort(items.begin(), items.end(), CheckoutChooserItem::countryItemLess);
    // rfind with position 0 tests for a prefix: it returns 0 only when the name starts with
    // "Swiss".
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(items[i]->name().rfind("Swiss", 0), 0u) << i;
    // The names are compared as text, so "Land 10" belongs before "Land 2".
    EXPECT_TRUE(std::is_sorted(items.begin() + 14, items.end(),
                               [](const auto& x, const auto& y) { return x->name() < y->name(); }));
}

TEST(CheckoutFormRecordsTest, ChooserItemsAreReadByKeyAndDescribeThemselves) {
    CheckoutChooserItem item("Germany", platform::Value("DE"), false);
    EXPECT_EQ(item.valueForKey("name"), platform::Value("Germany"));
    EXPECT_EQ(item.valueForKey("item"), platform::Value("DE"));
    EXPECT_EQ(item.valueForKey("canChoose"), platform::Value(false));
    // The flag is printed as a digit, so false appears as canChoose=0.
    EXPECT_EQ(item.description(), "<CheckoutChooserItem> name=Germany item=DE canChoose=0");
    // An item built without arguments can be chosen; the restriction has to be requested.
    EXPECT_TRUE(CheckoutChooserItem().canChoose());
}

}  // namespace
