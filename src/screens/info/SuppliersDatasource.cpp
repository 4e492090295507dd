/*
 * Turns a flat list of suppliers into lettered sections and answers table and search callbacks
 * from them. Records are read off the main thread, handed to takeStoredSuppliers, and sorted and
 * grouped by build. Typing fills a second set of sections with the hits; currentKeys and
 * suppliersInSection choose between the two sets, so the table methods work the same way in both
 * states. Keys and sections must change together, since a section number is a position in the key
 * list.
 */
#include "screens/info/SuppliersDatasource.h"
#include <algorithm>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include "config/ZDRShopConfig.h"
#include "engine/storage/ZDRStorage.h"
#include "foundation/ZDRLocalization.h"
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/info/SupplierCell.h"
#include "toolkit/ListShopConfig.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {

// Compares case-folded code units, not by a language's rules: "adam" and "Adam" are equal, and
// "École" comes after "Zulu".
bool lessIgnoringCase(const std::string& a, const std::string& b) {
    icu::UnicodeString ua = icu::UnicodeString::fromUTF8(a), ub = icu::UnicodeString::fromUTF8(b);
    return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) < 0;
}

// Folds both sides in full before looking for the part anywhere in the text: "STRASSE" finds
// "Straße", but "ecole" does not find "École", because folding keeps accents.
bool containsIgnoringCase(const std::string& text, const std::string& part) {
    icu::UnicodeString t = icu::UnicodeString::fromUTF8(text), p = icu::UnicodeString::fromUTF8(part);
    t.foldCase();
    p.foldCase();
    return t.indexOf(p) >= 0;
}

// Runs on the store calls' thread: the records become suppliers there, so the main thread only sorts them.
std::vector<SuppliersDatasource::Supplier> storedSuppliers(ResourceAccess& access) {
    std::vector<SuppliersDatasource::Supplier> out;
    auto all = access.loadAllSuppliersSynchronous();
    if (!all) return out;
    out.reserve(all->size());
    // The map holds general objects; one that is not a supplier is left out here.
    for (const auto& [key, object] : *all)
        if (auto supplier = std::dynamic_pointer_cast<const RSupplier>(object)) out.push_back(supplier);
    return out;
}

}  // namespace

std::shared_ptr<SuppliersDatasource> SuppliersDatasource::readFrom(const ScreenServices& services) {
    SC_ASSERT_MAIN_THREAD();
    auto source = std::make_shared<SuppliersDatasource>(std::vector<Supplier>{});
    auto store = services.store();
    auto ra = store ? store->ra() : nullptr;
    if (!ra) return source;
    // Set only once a read is certain to be asked for. Without a resource access the flag stays
    // true, so the empty list counts as the final answer rather than one still awaited.
    source->arrived_ = false;
    // The weak pointer keeps a pending read from holding the source alive after its screen has
    // gone.
    ra->calls().run([](ResourceAccess& access) { return storedSuppliers(access); },
                    std::weak_ptr<SuppliersDatasource>(source),
                    [](SuppliersDatasource& self, std::vector<Supplier> suppliers) { self.takeStoredSuppliers(std::move(suppliers)); });
    return source;
}

SuppliersDatasource::SuppliersDatasource(const std::vector<Supplier>& suppliers) { build(suppliers); }

// Leaves arrived_ and the present sections alone while the read runs, so the table can go on
// showing them; takeStoredSuppliers replaces them in one step.
void SuppliersDatasource::readAgain(const std::shared_ptr<SuppliersDatasource>& source, const ScreenServices& services) {
    SC_ASSERT_MAIN_THREAD();
    auto store = services.store();
    auto ra = store ? store->ra() : nullptr;
    if (!ra || !source) return;
    ra->calls().run([](ResourceAccess& access) { return storedSuppliers(access); }, std::weak_ptr<SuppliersDatasource>(source),
                    [](SuppliersDatasource& source, std::vector<Supplier> suppliers) { source.takeStoredSuppliers(std::move(suppliers)); });
}

std::string SuppliersDatasource::sectionKey(const std::string& name) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    if (text.isEmpty()) return "0";
    // Takes a whole code point, so a character outside the basic plane is not cut in half. "baker"
    // gives "B"; "élan" gives É, which is outside A to Z, and so "0".
    UChar32 first = u_toupper(text.char32At(0));
    if (first >= 'A' && first <= 'Z') return std::string(1, char(first));
    return "0";
}

std::vector<std::string> SuppliersDatasource::sortedKeys(const Sections& sections) {
    std::vector<std::string> keys;
    for (const auto& [key, list] : sections) keys.push_back(key);
    std::stable_sort(keys.begin(), keys.end(), lessIgnoringCase);
    return keys;
}

void SuppliersDatasource::build(std::vector<Supplier> suppliers) {
    // Nulls go first, because the comparison below reads each supplier's name.
    suppliers.erase(std::remove(suppliers.begin(), suppliers.end(), nullptr), suppliers.end());
    std::stable_sort(suppliers.begin(), suppliers.end(),
                     [](const Supplier& a, const Supplier& b) { return lessIgnoringCase(a->name(), b->name()); });
    suppliers_.clear();
    // Dealing out an already sorted list leaves each section sorted. Names equal but for case keep
    // the order they came in, and duplicates stay.
    for (const auto& supplier : suppliers) suppliers_[sectionKey(supplier->name())].push_back(supplier);
    sortedSupplierKeys_ = sortedKeys(suppliers_);
}

void SuppliersDatasource::takeStoredSuppliers(std::vector<Supplier> suppliers) {
    SC_ASSERT_MAIN_THREAD();
    // The new sections must be in place before the hits are searched, and arrived_ must be set
    // before the delegate is told, since it may ask hasSuppliers at once.
    build(std::move(suppliers));
    arrived_ = true;
    // A search begun before the answer searched an empty list: its text is searched again in what arrived.
    if (searching_) findHits();
    if (auto d = delegate()) d->suppliersArrived();
}

const std::vector<std::string>& SuppliersDatasource::currentKeys() const {
    SC_ASSERT_MAIN_THREAD();
    // The reference lasts only until the next search or arrival replaces the keys, so callers
    // should not keep it.
    return searching_ && sortedResultsKeys_ ? *sortedResultsKeys_ : sortedSupplierKeys_;
}

const std::vector<SuppliersDatasource::Supplier>& SuppliersDatasource::suppliersInSection(long section) const {
    SC_ASSERT_MAIN_THREAD();
    // Static, so that a reference to the empty list stays valid after the return.
    static const std::vector<Supplier> none;
    const auto& keys = currentKeys();
    if (section < 0 || size_t(section) >= keys.size()) return none;
    const Sections& sections = searching_ && results_ ? *results_ : suppliers_;
    auto it = sections.find(keys[size_t(section)]);
    return it == sections.end() ? none : it->second;
}

// Hits and their keys are dropped together; until findHits fills both again, the full list is what
// gets shown.
void SuppliersDatasource::resetSearchList() {
    SC_ASSERT_MAIN_THREAD();
    results_.reset();
    sortedResultsKeys_.reset();
}

void SuppliersDatasource::searchBarTextDidBeginEditing(UISearchBar& bar) {
    // The cancel button is asked for before the loop, which looks for it among the bar's direct
    // subviews to give it the localized title.
    bar.setShowsCancelButton(true, false);
    for (const auto& view : bar.subviews())
        if (auto button = std::dynamic_pointer_cast<UIButton>(view))
            button->setTitle(ZDRLocalizedString("cancel"), UIControlStateNormal);
    if (auto d = delegate()) d->searchWillStart();
}

// Each change of text searches the full list again rather than narrowing the last hits, so
// deleting a letter brings suppliers back. searchDidStart is sent for the first non-empty text
// only, searchResultsAvailable for each; an empty text ends the search.
void SuppliersDatasource::textDidChange(UISearchBar&, const std::string& text) {
    resetSearchList();
    auto d = delegate();
    if (text.empty()) {
        searching_ = false;
        if (d) d->searchFinished();
        return;
    }
    searchText_ = text;
    findHits();
    if (!searching_) {
        searching_ = true;
        if (d) d->searchDidStart();
    }
    if (d) d->searchResultsAvailable();
}

void SuppliersDatasource::findHits() {
    results_.emplace();
    // Walking the sorted sections keeps the hits sorted as well. A section is created with its
    // first hit, so the results hold no empty sections.
    for (const auto& key : sortedSupplierKeys_)
        for (const auto& supplier : suppliers_[key])
            if (containsIgnoringCase(supplier->name(), searchText_)) (*results_)[key].push_back(supplier);
    sortedResultsKeys_ = sortedKeys(*results_);
}

void SuppliersDatasource::searchBarSearchButtonClicked(UISearchBar& bar) { bar.resignFirstResponder(); }

void SuppliersDatasource::searchDisplayControllerDidEndSearch(UISearchDisplayController&) {
    // The state is cleared before the delegate is told, because a reload from searchFinished must
    // already find the full list.
    searching_ = false;
    resetSearchList();
    if (auto d = delegate()) d->searchFinished();
}

long SuppliersDatasource::numberOfRowsInSection(UITableView&, long section) { return long(suppliersInSection(section).size()); }

std::optional<std::string> SuppliersDatasource::titleForHeaderInSection(UITableView&, long section) {
    const auto& keys = currentKeys();
    if (section < 0 || size_t(section) >= keys.size()) return std::nullopt;
    // The "0" section sorts before the letters, so it can only be first; it goes without a header.
    if (section == 0 && keys[0] == "0") return std::nullopt;
    return keys[size_t(section)];
}

std::vector<std::string> SuppliersDatasource::sectionIndexTitlesForTableView(UITableView&) {
    std::vector<std::string> titles;
    // One title per section, in section order. "#" counts towards the minimum: "#", A, B and C are
    // four titles and give no index, while a fifth section brings it up.
    for (const auto& key : currentKeys()) titles.push_back(key == "0" ? "#" : key);
    if (titles.size() < kMinimumIndexTitles) return {};
    return titles;
}

long SuppliersDatasource::sectionForSectionIndexTitle(UITableView&, const std::string& title, long) {
    // "#" stands for the key "0", which is not in the list under that title; when present it is
    // section 0.
    if (title == "#") return 0;
    const auto& keys = currentKeys();
    auto it = std::find(keys.begin(), keys.end(), title);
    return it == keys.end() ? 0 : long(it - keys.begin());
}

std::shared_ptr<UITableViewCell> SuppliersDatasource::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<SupplierCell>(table.dequeueReusableCellWithIdentifier("SupplierCell"));
    if (!cell) cell = std::make_shared<SupplierCell>(UITableViewCellStyle::Default, "SupplierCell");
    const auto& list = suppliersInSection(path.section);
    if (path.row >= 0 && size_t(path.row) < list.size()) cell->setSupplier(list[size_t(path.row)]);
    cell->setOpaque(true);
    auto background = ListShopConfig::getColor(config::kScopeCatalog, "groupedBackgroundColor");
    cell->setBackgroundColor(background);
    if (cell->backgroundView()) cell->backgroundView()->setBackgroundColor(background);
    auto selected = std::make_shared<UIView>(cell->bounds());
    selected->setBackgroundColor(ListShopConfig::getColor(config::kScopeCatalog, "selectedCellBackground"));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

void SuppliersDatasource::willDisplayCell(UITableView&, UITableViewCell& cell, const NSIndexPath&) {
    cell.setBackgroundColor(ListShopConfig::getColor(config::kScopeCatalog, "groupedBackgroundColor"));
}

void SuppliersDatasource::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    const auto& list = suppliersInSection(path.section);
    if (path.row >= 0 && size_t(path.row) < list.size())
        if (auto d = delegate()) d->selectedSupplier(list[size_t(path.row)]);
    table.deselectRowAtIndexPath(path, false);
}
