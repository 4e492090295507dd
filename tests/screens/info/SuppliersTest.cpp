// The suppliers screen: sections by first letter, the index, the search and where a supplier leads.
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UILabel.h"
#include "screens/info/InfoTestSupport.h"
#include "screens/info/SupplierCell.h"
#include "screens/info/SuppliersViewController.h"
#include "shell/ZDRURL.h"

using namespace platform;

namespace {

// With no departments given the supplier's list is empty, the case that the test of where a
// supplier leads needs beside one and several departments.
std::shared_ptr<const RSupplier> supplier(const std::string& name, std::vector<uint32_t> departments = {}) {
    return std::make_shared<const RSupplier>(name, nullptr, std::move(departments));
}

// The names are out of order and in mixed case on purpose, so a test sees the datasource's own
// sorting. The ten fall into seven sections: three under "0", two under "A" and one each under B,
// E, G, M and Z.
std::vector<SuppliersDatasource::Supplier> examples() {
    std::vector<SuppliersDatasource::Supplier> out;
    for (const char* name : {"Zeta", "ABD", "3M", "Äpfel AG", "abc", "+Plus", "Bosch", "General Electronics", "Electrolux", "Miele"})
        out.push_back(supplier(name));
    return out;
}

// Counts the search events.
class Events : public SuppliersDatasourceDelegate {
public:
    void searchWillStart() override { lines.push_back("will start"); }
    void searchDidStart() override { lines.push_back("did start"); }
    void searchResultsAvailable() override { lines.push_back("results"); }
    void searchFinished() override { lines.push_back("finished"); }
    // Kept in order of arrival, so a test compares the sequence of events as well as their number.
    std::vector<std::string> lines;
};

// The section is a position in the current keys, so during a search it counts among the sections
// with hits.
std::vector<std::string> supplierNames(const SuppliersDatasource& source, long section) {
    std::vector<std::string> out;
    for (const auto& s : source.suppliersInSection(section)) out.push_back(s->name());
    return out;
}

class SuppliersTest : public infotest::InfoTest {
protected:
    // Serves only as the argument that the datasource's table methods take; the tests call those
    // methods directly.
    UITableView table{CGRectMake(0, 0, 320, 400), UITableViewStyle::Plain};
};

TEST_F(SuppliersTest, SectionKeysAreUnaccentedCapitalsOrZero) {
    // Only a plain letter gives its own section. An accented first letter is not folded to its
    // base letter, a leading space is not skipped, and an empty name still gets a key.
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "A"}, {"ABD", "A"}, {"zeta", "Z"}, {"3M", "0"}, {"+Plus", "0"}, {"Äpfel", "0"}, {"éclair", "0"}, {"", "0"}, {" Space", "0"}};
    for (const auto& [name, key] : cases) EXPECT_EQ(SuppliersDatasource::sectionKey(name), key) << name;
}

TEST_F(SuppliersTest, SectionsIndexAndHeadersOfTheExamples) {
    SuppliersDatasource source(examples());
    EXPECT_EQ(source.currentKeys(), (std::vector<std::string>{"0", "A", "B", "E", "G", "M", "Z"}));
    // Plain character order puts "+" before "3" and both before "Ä". In the next section case is
    // ignored: by character codes "ABD" would come before "abc".
    EXPECT_EQ(supplierNames(source, 0), (std::vector<std::string>{"+Plus", "3M", "Äpfel AG"}));
    EXPECT_EQ(supplierNames(source, 1), (std::vector<std::string>{"abc", "ABD"}));
    // The section keyed "0" has no header, and the index shows it as "#".
    EXPECT_FALSE(source.titleForHeaderInSection(table, 0));
    EXPECT_EQ(source.titleForHeaderInSection(table, 1), "A");
    EXPECT_EQ(source.sectionIndexTitlesForTableView(table), (std::vector<std::string>{"#", "A", "B", "E", "G", "M", "Z"}));
    EXPECT_EQ(source.sectionForSectionIndexTitle(table, "#", 0), 0);
    EXPECT_EQ(source.sectionForSectionIndexTitle(table, "G", 4), 4);
    EXPECT_EQ(source.heightForRowAtIndexPath(table, {0, 0}), 44);

    // Four sections or fewer: no index.
    SuppliersDatasource few({supplier("Alpha"), supplier("Beta"), supplier("Gamma"), supplier("Delta")});
    EXPECT_TRUE(few.sectionIndexTitlesForTableView(table).empty());
    SuppliersDatasource five({supplier("Alpha"), supplier("Beta"), supplier("Gamma"), supplier("Delta"), supplier("Epsilon")});
    EXPECT_EQ(five.sectionIndexTitlesForTableView(table).size(), 5u);
    SuppliersDatasource none(std::vector<SuppliersDatasource::Supplier>{});
    EXPECT_EQ(none.numberOfSectionsInTableView(table), 0);
    EXPECT_TRUE(none.sectionIndexTitlesForTableView(table).empty());
}

TEST_F(SuppliersTest, SearchKeepsTheSectionsOfItsHits) {
    auto source = std::make_shared<SuppliersDatasource>(examples());
    auto events = std::make_shared<Events>();
    source->setDelegate(events);
    UISearchBar bar;
    source->textDidChange(bar, "elec");
    EXPECT_TRUE(source->isSearching());
    // The text is found anywhere in a name and in either case: "elec" hits Electrolux at its start
    // and General Electronics in its second word.
    EXPECT_EQ(source->currentKeys(), (std::vector<std::string>{"E", "G"}));
    EXPECT_EQ(supplierNames(*source, 1), (std::vector<std::string>{"General Electronics"}));
    // The title decides, not the index passed with it: G is section 1 among the hits, while in the
    // full list it is section 4.
    EXPECT_EQ(source->sectionForSectionIndexTitle(table, "G", 0), 1);
    source->textDidChange(bar, "ELECTRO");
    EXPECT_EQ(source->numberOfSectionsInTableView(table), 2);
    source->textDidChange(bar, "xyz");
    EXPECT_EQ(source->numberOfSectionsInTableView(table), 0);
    // Empty text ends the search and brings back all seven sections, whereas text without hits
    // leaves an empty result.
    source->textDidChange(bar, "");
    EXPECT_FALSE(source->isSearching());
    EXPECT_EQ(source->numberOfSectionsInTableView(table), 7);
    // The start is reported once, at the first text; each of the three non-empty texts reports
    // results, even "xyz" with no hits.
    EXPECT_EQ(events->lines, (std::vector<std::string>{"did start", "results", "results", "results", "finished"}));
}

TEST_F(SuppliersTest, ASupplierOpensItsDepartmentOrItsDepartmentList) {
    // Exactly one department opens directly; several or none lead to the general department
    // address, which carries no number.
    EXPECT_EQ(SuppliersViewController::urlForSupplier(*supplier("One", {200})), ZDRURL::URL("catalog/department/200"));
    EXPECT_EQ(SuppliersViewController::urlForSupplier(*supplier("Two", {200, 201})), ZDRURL::URL("catalog/department"));
    EXPECT_EQ(SuppliersViewController::urlForSupplier(*supplier("None")), ZDRURL::URL("catalog/department"));
}

TEST_F(SuppliersTest, TheScreenShowsTheNamesAndHidesItsTableWhileSearching) {
    useDemoConfig();
    makeWindow();
    auto screen = std::make_shared<SuppliersViewController>(std::make_shared<SuppliersDatasource>(examples()));
    auto navigation = std::make_shared<UINavigationController>();
    navigation->pushViewController(screen, false);
    window->setRootViewController(navigation);
    advance(1);
    EXPECT_EQ(screen->title(), "Suppliers");
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 7);
    // Section 1 is "A", where "abc" takes row 0 and "ABD" row 1.
    auto cell = std::dynamic_pointer_cast<SupplierCell>(table->cellForRowAtIndexPath({1, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), "ABD");
    // The label's frame is set by layout, so it is forced before the position is read.
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->nameLabel()->frame().origin.x, 5);
    EXPECT_EQ(screen->searchBar()->placeholder(), "Supplier");

    screen->searchBar()->becomeFirstResponder();
    // The test makes the search bar's calls itself, in the order typing would: editing begins, the
    // text is set, then the change is reported.
    screen->suppliersDatasource()->searchBarTextDidBeginEditing(*screen->searchBar());
    screen->searchBar()->setText("elec");
    screen->suppliersDatasource()->textDidChange(*screen->searchBar(), "elec");
    EXPECT_TRUE(table->isHidden());
    // Here the search ends through the search controller with "elec" still in the bar, not through
    // empty text, and the table must show again.
    screen->suppliersDatasource()->searchDisplayControllerDidEndSearch(*screen->searchController());
    EXPECT_FALSE(table->isHidden());
    window->setRootViewController(nullptr);
}

}  // namespace
