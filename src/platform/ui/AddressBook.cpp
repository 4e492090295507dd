/*
 * Reads vCard text into contact records and shows them in two table screens, a list of people and
 * the card of one person. Text is unfolded into lines, each line is split into name, label and
 * value, and the values collect in a record that is kept once its END line arrives. The picker
 * owns the people and the list asks it for them by row, so a change of people is followed by a
 * reload. The card derives its rows from the record and the property filter on each call, and
 * turns a tapped row back into a property and a value index.
 */
#include "platform/ui/AddressBook.h"
#include <unicode/uloc.h>
#include "platform/Bundle.h"
#include "platform/CountryNames.h"
#include "platform/Log.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIWords.h"
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// 1 << 20 is 1,048,576 bytes, the 1 MiB that the parser's error text names; a text of exactly this
// size is still accepted.
constexpr size_t kMaxVCardBytes = 1 << 20;
constexpr const char* kVCardDomain = "ABVCard";

std::string vcardUpper(std::string s) {
    // The cast is needed because toupper is undefined for negative values other than EOF, and the
    // bytes of non-ASCII UTF-8 text are negative where char is signed.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string vcardLower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits a value at unescaped separators and undoes the text escapes (\\ \, \; \n).
std::vector<std::string> splitValue(const std::string& value, char separator) {
    // Starting with one empty part means that parts[0] exists even for an empty value. "a;;b"
    // gives three parts, the middle one empty.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // An escaped character goes into the current part before the separator test can see it, so
        // "Main St\; 5" stays one part. A backslash at the very end has nothing to escape and is
        // kept.
        if (c == '\\' && i + 1 < value.size()) {
            char n = value[++i];
            parts.back() += (n == 'n' || n == 'N') ? '\n' : n;
        } else if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// The same escapes as in splitValue, for values that are a single text: an unescaped ";" or ","
// stays in place.
std::string unescape(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            char n = value[++i];
            out += (n == 'n' || n == 'N') ? '\n' : n;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Unfolded lines: a line that starts with a blank or a tab continues the previous one.
std::vector<std::string> unfold(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline removes only the LF. The CR of a CRLF line end has to go before lines are
        // joined, or it would end up in the middle of a folded value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Exactly one blank or tab is the fold mark and is removed; further ones belong to the
        // value. A first line that starts with a blank has nothing to continue and becomes a line
        // of its own.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back() += line.substr(1);
        else
            lines.push_back(line);
    }
    return lines;
}

// One unfolded line taken apart: "item1.TEL;TYPE=HOME,pref:555" gives the name "TEL", the label
// "home" and the value "555". Escapes are still in the value, because only the caller knows
// whether it has to be split first.
struct ContentLine {
    std::string name;   // vcardUpper case, group removed
    std::string label;  // the first TYPE that is not a preference, vcardLower case
    std::string value;
};

// Returns false for a line without a colon or with nothing before it; `out` may then be partly
// written and must not be used.
bool parseLine(const std::string& line, ContentLine& out) {
    // The first colon ends the head, so later ones, such as the one in a web address, stay in the
    // value.
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    std::string head = line.substr(0, colon);
    out.value = line.substr(colon + 1);
    std::vector<std::string> params;
    std::stringstream ss(head);
    std::string part;
    while (std::getline(ss, part, ';')) params.push_back(part);
    if (params.empty()) return false;
    std::string name = params[0];
    if (auto dot = name.find('.'); dot != std::string::npos) name = name.substr(dot + 1);
    out.name = vcardUpper(name);
    out.label.clear();
    // Ends at the first parameter that yields a label. A parameter without "=" is read as a bare
    // type, as in "TEL;HOME:", and named parameters other than TYPE are passed over. For
    // "TYPE=pref,CELL" the label is "cell"; when only skipped words are found it stays empty, and
    // the card then shows the name of the property.
    for (size_t i = 1; i < params.size() && out.label.empty(); ++i) {
        std::string p = params[i];
        std::string types = p;
        if (auto eq = p.find('='); eq != std::string::npos) {
            if (vcardUpper(p.substr(0, eq)) != "TYPE") continue;
            types = p.substr(eq + 1);
        }
        std::stringstream ts(types);
        std::string t;
        while (std::getline(ts, t, ',')) {
            t = vcardLower(t);
            // Quotes go before the comparison because a quoted list is split at its commas too:
            // TYPE="voice,home" arrives as two pieces with one quote each, and the label becomes
            // "home".
            t.erase(std::remove(t.begin(), t.end(), '"'), t.end());
            if (!t.empty() && t != "pref" && t != "internet" && t != "voice") {
                out.label = t;
                break;
            }
        }
    }
    return true;
}

}  // namespace

ABPropertyType ABPersonGetTypeOfProperty(ABPropertyID property) {
    // A range test: an id that lies between the first name and the note counts as a single text
    // without being listed here.
    if (property >= kABPersonFirstNameProperty && property <= kABPersonNoteProperty) return ABPropertyType::String;
    if (property == kABPersonEmailProperty || property == kABPersonPhoneProperty || property == kABPersonURLProperty)
        return ABPropertyType::MultiString;
    if (property == kABPersonAddressProperty) return ABPropertyType::MultiDictionary;
    return ABPropertyType::Invalid;
}

// A multi type is recognised by one bit of its enum value, so a new multi type has to carry that
// bit.
bool ABPropertyTypeIsMulti(ABPropertyType type) { return (static_cast<int>(type) & 256) != 0; }

std::string ABPersonCopyLocalizedPropertyName(ABPropertyID property) {
    static const std::map<ABPropertyID, std::string> names{
        {kABPersonFirstNameProperty, "First Name"}, {kABPersonLastNameProperty, "Last Name"},
        {kABPersonMiddleNameProperty, "Middle Name"}, {kABPersonPrefixProperty, "Prefix"},
        {kABPersonSuffixProperty, "Suffix"}, {kABPersonOrganizationProperty, "Company"},
        {kABPersonDepartmentProperty, "Department"}, {kABPersonJobTitleProperty, "Job Title"},
        {kABPersonNoteProperty, "Note"}, {kABPersonEmailProperty, "Email"}, {kABPersonPhoneProperty, "Phone"},
        {kABPersonAddressProperty, "Address"}, {kABPersonURLProperty, "URL"}};
    // The names a contact card titles its choices with come in the user's language where the tables hold them.
    static const std::map<ABPropertyID, std::string_view> keys{{kABPersonOrganizationProperty, "company"},
                                                               {kABPersonEmailProperty, "email"},
                                                               {kABPersonPhoneProperty, "phone"},
                                                               {kABPersonAddressProperty, "address"}};
    // `names` decides which properties are known; an id missing there gives an empty string. A
    // known property without an entry in `keys` keeps its English name, and for the others that
    // name goes to uiWord along with the key.
    auto it = names.find(property);
    if (it == names.end()) return std::string();
    auto key = keys.find(property);
    return key == keys.end() ? it->second : uiWord(key->second, it->second);
}

long ABMultiValue::indexForIdentifier(ABMultiValueIdentifier identifier) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].identifier == identifier) return static_cast<long>(i);
    return -1;
}

ABMultiValueIdentifier ABMultiValue::add(Value value, std::string label) {
    // The counter is read here and raised only on return, so the stored and the returned
    // identifier are the same. Identifiers start from the counter, not from the position, which is
    // why indexForIdentifier has to search.
    entries_.push_back({next_, std::move(label), std::move(value)});
    return next_++;
}

Value ABRecord::value(ABPropertyID property) const {
    auto it = single_.find(property);
    return it == single_.end() ? Value() : it->second;
}

std::shared_ptr<const ABMultiValue> ABRecord::multiValue(ABPropertyID property) const {
    auto it = multi_.find(property);
    return it == multi_.end() ? nullptr : it->second;
}

void ABRecord::setValue(ABPropertyID property, Value value) {
    // None and an empty string remove the property, so an empty field and a missing one look alike
    // to readers. This lets the parser set all five parts of a name without testing them.
    if (value.isNone() || (value.isString() && value.string().empty()))
        single_.erase(property);
    else
        single_[property] = std::move(value);
}

void ABRecord::setMultiValue(ABPropertyID property, std::shared_ptr<const ABMultiValue> value) {
    // An empty list is not stored either, so readers see a null pointer for a property without
    // values.
    if (!value || value->count() == 0)
        multi_.erase(property);
    else
        multi_[property] = std::move(value);
}

std::string ABRecord::compositeName() const {
    // The company stands in only when both names are missing. The result can still be empty, for
    // which the list of people shows its own wording.
    std::string first = value(kABPersonFirstNameProperty).toString(), last = value(kABPersonLastNameProperty).toString();
    std::string name = first.empty() ? last : last.empty() ? first : first + " " + last;
    return name.empty() ? value(kABPersonOrganizationProperty).toString() : name;
}

namespace {
std::string lowered(std::string text) {
    for (auto& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The ISO code of a card's country: two letters as they stand, else the country whose name in one of the
// languages the shops speak (and English) is the card's, letter case aside.
std::string countryCodeOf(const std::string& country) {
    // Two letters are only raised to upper case, not looked up in the ISO list: "de" gives "DE",
    // and the search by name is not reached.
    if (country.size() == 2 && std::isalpha(static_cast<unsigned char>(country[0])) &&
        std::isalpha(static_cast<unsigned char>(country[1])))
        return {char(std::toupper(static_cast<unsigned char>(country[0]))),
                char(std::toupper(static_cast<unsigned char>(country[1])))};
    const std::string wanted = lowered(country);
    if (wanted.empty()) return {};
    // The first match ends the walk. An unknown name costs a comparison for every country in four
    // languages, so the wanted text is lowered once before the loop and empty text is turned away.
    for (const char* const* code = uloc_getISOCountries(); code && *code; ++code)
        for (const char* language : {"en", "de", "fr", "it"})
            if (lowered(localizedCountryName(*code, language)) == wanted) return *code;
    return {};
}
}  // namespace

// All or nothing: with an error set, people is empty. Between BEGIN and END `person` holds the
// open card and `multi` its lists; outside a card `person` is null.
ABVCardResult ABPersonCreatePeopleFromVCardRepresentation(const std::string& text) {
    ABVCardResult result;
    if (text.size() > kMaxVCardBytes) {
        result.error = makeError(kVCardDomain, 1, "The contact file is larger than 1 MiB.");
        return result;
    }
    std::shared_ptr<ABRecord> person;
    // The lists grow here while the card is open and move into the record at END, because ABRecord
    // takes them as pointers to const.
    std::map<ABPropertyID, std::shared_ptr<ABMultiValue>> multi;
    for (const auto& line : unfold(text)) {
        ContentLine cl;
        if (!parseLine(line, cl)) continue;
        // BEGIN starts a fresh record even while a card is open; the unfinished one is dropped.
        // Clearing the lists keeps the values of one card out of the next.
        if (cl.name == "BEGIN" && vcardUpper(cl.value) == "VCARD") {
            person = std::make_shared<ABRecord>();
            multi.clear();
            continue;
        }
        // Lines before the first card and between cards are ignored.
        if (!person) continue;
        if (cl.name == "END" && vcardUpper(cl.value) == "VCARD") {
            for (auto& [property, values] : multi) person->setMultiValue(property, values);
            result.people.push_back(person);
            // The null pointer marks that no card is open; the check after the loop relies on it
            // to notice a missing END.
            person.reset();
            continue;
        }
        // Creates the list of a property with its first value, so `multi` holds no empty lists.
        // The label is that of the line being read.
        auto addMulti = [&](ABPropertyID property, Value value) {
            auto& values = multi[property];
            if (!values) values = std::make_shared<ABMultiValue>();
            values->add(std::move(value), cl.label);
        };
        if (cl.name == "N") {
            auto parts = splitValue(cl.value, ';');
            // The order is last, first, middle, prefix, suffix. The resize fills up a short value
            // such as "Last;First" with empty parts and cuts a longer one, which makes the five
            // indexes below valid.
            parts.resize(5);
            person->setValue(kABPersonLastNameProperty, Value(parts[0]));
            person->setValue(kABPersonFirstNameProperty, Value(parts[1]));
            person->setValue(kABPersonMiddleNameProperty, Value(parts[2]));
            person->setValue(kABPersonPrefixProperty, Value(parts[3]));
            person->setValue(kABPersonSuffixProperty, Value(parts[4]));
        } else if (cl.name == "ORG") {
            auto parts = splitValue(cl.value, ';');
            person->setValue(kABPersonOrganizationProperty, Value(parts[0]));
            // Of the units that may follow the company, the first becomes the department and the
            // rest are not kept.
            if (parts.size() > 1) person->setValue(kABPersonDepartmentProperty, Value(parts[1]));
        } else if (cl.name == "TITLE") {
            person->setValue(kABPersonJobTitleProperty, Value(unescape(cl.value)));
        } else if (cl.name == "NOTE") {
            person->setValue(kABPersonNoteProperty, Value(unescape(cl.value)));
        } else if (cl.name == "EMAIL") {
            addMulti(kABPersonEmailProperty, Value(unescape(cl.value)));
        } else if (cl.name == "TEL") {
            std::string number = unescape(cl.value);
            // A number written as a URI loses its scheme: "tel:555" becomes "555".
            if (number.rfind("tel:", 0) == 0) number = number.substr(4);
            addMulti(kABPersonPhoneProperty, Value(number));
        } else if (cl.name == "URL") {
            addMulti(kABPersonURLProperty, Value(unescape(cl.value)));
        } else if (cl.name == "ADR") {
            // post office box; extended address; street; locality; region; postal code; country
            auto parts = splitValue(cl.value, ';');
            // As with the name, missing parts become empty, so index 6 is valid for a short value
            // too.
            parts.resize(7);
            std::string street = parts[2];
            // The extended address goes on a line below the street: "Floor 2" with the street "5
            // Main St" gives "5 Main St\nFloor 2". Without a street it takes the street's place.
            if (!parts[1].empty()) street = street.empty() ? parts[1] : street + "\n" + parts[1];
            Value::Dictionary address;
            // An empty part leaves its key out. A value of nothing but separators therefore ends
            // as an empty dictionary and adds no address.
            auto put = [&](const char* key, const std::string& v) {
                if (!v.empty()) address[key] = Value(v);
            };
            put(kABPersonAddressStreetKey, street);
            put(kABPersonAddressCityKey, parts[3]);
            put(kABPersonAddressStateKey, parts[4]);
            put(kABPersonAddressZIPKey, parts[5]);
            put(kABPersonAddressCountryKey, parts[6]);
            // Derived from the country's name, not read from the card; the key is absent when the
            // name is not recognised.
            put(kABPersonAddressCountryCodeKey, countryCodeOf(parts[6]));
            if (!address.empty()) addMulti(kABPersonAddressProperty, Value(std::move(address)));
        }
    }
    // An open card is tested first: a text with two complete cards and a third without END gives
    // error 2, and the two complete ones are dropped as well.
    if (person)
        result.error = makeError(kVCardDomain, 2, "The contact file ends inside a card (END:VCARD is missing).");
    else if (result.people.empty())
        result.error = makeError(kVCardDomain, 3, "The contact file holds no card (BEGIN:VCARD).");
    if (result.error) result.people.clear();
    return result;
}

ABVCardResult ABPersonCreatePeopleFromVCardFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {{}, makeError(kVCardDomain, 4, "The contact file cannot be read: " + path)};
    std::string text;
    // One byte more than the limit is enough for the parser to see that a file is too large,
    // without loading all of it.
    text.resize(kMaxVCardBytes + 1);
    // A file shorter than the buffer puts the stream into its failed state here, which is
    // expected; gcount tells how many bytes arrived.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return ABPersonCreatePeopleFromVCardRepresentation(text);
}

// ---- ABPeoplePickerNavigationController

namespace {
// The picker's first screen: the people by name.
class ABPeopleList : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    void loadView() override {
        UIViewController::loadView();
        table_ = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Plain);
        table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // The list serves as its own data source and delegate. The casts go from the controller to
        // the two interfaces, and shared_from_this needs the controller to be held by a shared_ptr
        // already.
        table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(shared_from_this()));
        table_->setTableDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(shared_from_this()));
        view()->addSubview(table_);
    }
    long numberOfRowsInSection(UITableView&, long) override { return long(people().size()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("person");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "person");
        const auto& all = people();
        // The row is tested against the people of this moment, as they may have been replaced
        // since the table counted its rows.
        std::string name = size_t(path.row) < all.size() ? all[size_t(path.row)]->compositeName() : std::string();
        cell->textLabel()->setText(name.empty() ? uiWord("no_name", "No Name") : name);
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        table.deselectRowAtIndexPath(path, false);
        // Only the row number goes to the picker, which checks the range and decides with its
        // delegate whether a card opens.
        if (auto picker = std::dynamic_pointer_cast<ABPeoplePickerNavigationController>(navigationController()))
            picker->selectPerson(size_t(path.row));
    }
    void reload() {
        // Before the view is loaded there is no table to refresh; once it is made, it reads the
        // current people.
        if (table_) table_->reloadData();
    }

private:
    const std::vector<ABRecordRef>& people() const {
        // The list is static because the method returns a reference, which has to stay valid when
        // there is no picker.
        static const std::vector<ABRecordRef> none;
        auto picker = std::dynamic_pointer_cast<ABPeoplePickerNavigationController>(navigationController());
        return picker ? picker->people() : none;
    }
    std::shared_ptr<UITableView> table_;
};
}  // namespace

ABPeoplePickerNavigationController::ABPeoplePickerNavigationController() {
    setTitle(uiWord("all_contacts", "All Contacts"));
    // Runs before loadView has made the list, so the reload inside setPeople finds nothing to
    // refresh; the list reads the people when its table asks for rows.
    if (auto bundle = Bundle::main())
        if (auto path = bundle->pathForResource("contacts", "vcf"))
            // The picker then lists no one: the log says why, and which file, instead of an empty list alone.
            if (auto error = loadPeopleFromVCardFile(*path))
                log::write(LogLevel::Error, "the contacts of " + *path + " cannot be shown: " + error->message());
}

void ABPeoplePickerNavigationController::loadView() {
    UINavigationController::loadView();
    // A picker that already has controllers keeps them, and no second list is made.
    if (!viewControllers().empty()) return;
    list_ = std::make_shared<ABPeopleList>();
    list_->setTitle(title());
    // The picker owns the list and the button below it holds this handler, so a strong pointer
    // here would close a cycle and keep the picker alive.
    std::weak_ptr<ABPeoplePickerNavigationController> weak =
        std::static_pointer_cast<ABPeoplePickerNavigationController>(shared_from_this());
    list_->navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
        uiWord("cancel", "Cancel"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
            if (auto picker = weak.lock()) picker->cancel();
        }));
    setViewControllers({list_});
}

void ABPeoplePickerNavigationController::setPeople(std::vector<ABRecordRef> people) {
    people_ = std::move(people);
    reloadList();
}

void ABPeoplePickerNavigationController::reloadList() {
    if (auto list = std::dynamic_pointer_cast<ABPeopleList>(list_)) list->reload();
}

ErrorPtr ABPeoplePickerNavigationController::loadPeopleFromVCardFile(const std::string& path) {
    auto result = ABPersonCreatePeopleFromVCardFile(path);
    // On an error the people held so far stay as they are.
    if (result.error) return result.error;
    setPeople(std::move(result.people));
    return nullptr;
}

// The result tells whether the index named a person, not whether a card opened: it is also true
// when the delegate declines to continue. Without a delegate the card opens.
bool ABPeoplePickerNavigationController::selectPerson(size_t index) {
    if (index >= people_.size()) return false;
    // Copied out of the vector before the delegate is called, since the delegate could replace
    // people_ through setPeople.
    ABRecordRef person = people_[index];
    auto d = peoplePickerDelegate();
    if (d && !d->peoplePickerShouldContinueAfterSelectingPerson(*this, person)) return true;
    auto card = std::make_shared<ABPersonViewController>();
    card->setDisplayedPerson(person);
    card->setTitle(person->compositeName());
    pushViewController(card, true);
    return true;
}

void ABPeoplePickerNavigationController::cancel() {
    // Only tells the delegate; taking the picker off the screen is left to it.
    if (auto d = peoplePickerDelegate()) d->peoplePickerNavigationControllerDidCancel(*this);
}

// ---- ABPersonViewController

// The card's table: a row per value, its label on the left.
class ABCardTable : public UITableViewDataSource, public UITableViewDelegate {
public:
    // The card keeps this object in table_, so the way back is a weak pointer to avoid a cycle.
    // The table callbacks lock it first and show or do nothing when the card is gone.
    explicit ABCardTable(std::weak_ptr<ABPersonViewController> card) : card_(std::move(card)) {}
    long numberOfRowsInSection(UITableView&, long) override {
        auto card = card_.lock();
        return card ? long(card->rows().size()) : 0;
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("value");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value2, "value");
        auto card = card_.lock();
        if (!card) return cell;
        // Computed anew here and again on selection. Both use the same order from rows(), which is
        // what makes a tap reach the value that the row shows.
        auto rows = card->rows();
        if (size_t(path.row) >= rows.size()) return cell;
        auto [property, index] = rows[size_t(path.row)];
        const auto& person = card->displayedPerson();
        std::string label = propertyName(property), text;
        // An index of -1 marks a single value. A value with its own label shows that in place of
        // the property's name, so a number labelled "home" reads "home" and not "phone".
        if (index >= 0) {
            auto values = person->multiValue(property);
            if (!values->labelAtIndex(size_t(index)).empty()) label = values->labelAtIndex(size_t(index));
            text = valueText(values->valueAtIndex(size_t(index)));
        } else {
            text = valueText(person->value(property));
        }
        cell->textLabel()->setText(label);
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText(text);
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        table.deselectRowAtIndexPath(path, false);
        auto card = card_.lock();
        if (!card) return;
        auto rows = card->rows();
        if (size_t(path.row) < rows.size()) card->selectValue(rows[size_t(path.row)].first, rows[size_t(path.row)].second);
    }

private:
    static std::string propertyName(ABPropertyID property) {
        // The cases are the properties that rows() can list; one added there needs a case here, or
        // its row has an empty name.
        switch (property) {
            case kABPersonPhoneProperty: return uiWord("phone", "phone");
            case kABPersonEmailProperty: return uiWord("email", "email");
            case kABPersonAddressProperty: return uiWord("address", "address");
            case kABPersonURLProperty: return uiWord("url", "URL");
            case kABPersonOrganizationProperty: return uiWord("company", "company");
            case kABPersonJobTitleProperty: return uiWord("job_title", "job title");
            case kABPersonNoteProperty: return uiWord("notes", "notes");
            default: return {};
        }
    }
    // An address reads street, ZIP and town, country, on one line.
    static std::string valueText(const Value& value) {
        if (!value.isDictionary()) return value.toString();
        std::string out;
        // The separator is written only between two parts that have text, so a missing part leaves
        // no stray comma. Street "5 Main St\nFloor 2", ZIP "12345", city "Town" and country "USA"
        // give "5 Main St Floor 2, 12345 Town, USA".
        auto add = [&](const std::string& part, const char* separator) {
            if (part.empty()) return;
            out += (out.empty() ? "" : separator) + part;
        };
        std::string street = value[kABPersonAddressStreetKey].toString();
        std::replace(street.begin(), street.end(), '\n', ' ');
        add(street, ", ");
        std::string town = value[kABPersonAddressZIPKey].toString();
        const std::string city = value[kABPersonAddressCityKey].toString();
        if (!city.empty()) town += (town.empty() ? "" : " ") + city;
        add(town, ", ");
        add(value[kABPersonAddressCountryKey].toString(), ", ");
        return out;
    }
    std::weak_ptr<ABPersonViewController> card_;
};

void ABPersonViewController::loadView() {
    UIViewController::loadView();
    auto table = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Grouped);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Kept in a member so that the source lives as long as the controller.
    table_ = std::make_shared<ABCardTable>(std::static_pointer_cast<ABPersonViewController>(shared_from_this()));
    table->setDataSource(table_);
    table->setTableDelegate(table_);
    view()->addSubview(table);
}

// A row is a property and the index of its value, or -1 for a single value. Two phone numbers and
// a company give (phone, 0), (phone, 1), (company, -1). The order of kShown is the order on
// screen.
std::vector<std::pair<ABPropertyID, long>> ABPersonViewController::rows() const {
    std::vector<std::pair<ABPropertyID, long>> out;
    if (!person_) return out;
    static const ABPropertyID kShown[] = {kABPersonPhoneProperty,        kABPersonEmailProperty,
                                          kABPersonAddressProperty,      kABPersonURLProperty,
                                          kABPersonOrganizationProperty, kABPersonJobTitleProperty,
                                          kABPersonNoteProperty};
    for (ABPropertyID property : kShown) {
        // An empty properties_ means no filter; otherwise only the listed properties are shown,
        // still in the order of kShown.
        if (!properties_.empty() && std::find(properties_.begin(), properties_.end(), property) == properties_.end())
            continue;
        if (ABPropertyTypeIsMulti(ABPersonGetTypeOfProperty(property))) {
            if (auto values = person_->multiValue(property))
                for (size_t i = 0; i < values->count(); ++i) out.emplace_back(property, long(i));
        } else if (!person_->value(property).toString().empty()) {
            out.emplace_back(property, -1);
        }
    }
    return out;
}

bool ABPersonViewController::selectValue(ABPropertyID property, long index) {
    if (!person_) return false;
    // Applies the filter of rows() again, because a caller may pass a property that did not come
    // from a row.
    if (!properties_.empty() && std::find(properties_.begin(), properties_.end(), property) == properties_.end())
        return false;
    ABMultiValueIdentifier identifier = kABMultiValueInvalidIdentifier;
    if (ABPropertyTypeIsMulti(ABPersonGetTypeOfProperty(property))) {
        auto values = person_->multiValue(property);
        // The sign is tested before the cast, which would turn -1 into a huge index.
        if (!values || index < 0 || static_cast<size_t>(index) >= values->count()) return false;
        // The delegate is given the identifier of the value, not its position; a single value
        // carries kABMultiValueInvalidIdentifier instead.
        identifier = values->identifierAtIndex(static_cast<size_t>(index));
    } else if (person_->value(property).isNone()) {
        return false;
    }
    if (auto d = personViewDelegate()) d->personViewControllerShouldPerformDefaultAction(*this, person_, property, identifier);
    return true;
}

}  // namespace platform
