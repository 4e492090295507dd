#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/Error.h"
#include "platform/Value.h"
#include "platform/ui/UINavigationController.h"

namespace platform {

// The address book stand-in. There is no address book on this system; a person comes from a vCard file (RFC
// 6350, versions 2.1 to 4.0 as far as the properties below go), where on a phone the user would pick one of the
// device's contacts. A record keeps single values (strings) and multi-values (lists of labelled values with
// identifiers that stay with their value). Main thread only.

using ABPropertyID = int32_t;
using ABMultiValueIdentifier = int32_t;
inline constexpr ABPropertyID kABInvalidPropertyId = -1;
inline constexpr ABMultiValueIdentifier kABMultiValueInvalidIdentifier = -1;

// Person properties (this stand-in's numbering).
inline constexpr ABPropertyID kABPersonFirstNameProperty = 0;
inline constexpr ABPropertyID kABPersonLastNameProperty = 1;
inline constexpr ABPropertyID kABPersonMiddleNameProperty = 2;
inline constexpr ABPropertyID kABPersonPrefixProperty = 3;
inline constexpr ABPropertyID kABPersonSuffixProperty = 4;
inline constexpr ABPropertyID kABPersonOrganizationProperty = 5;
inline constexpr ABPropertyID kABPersonDepartmentProperty = 6;
inline constexpr ABPropertyID kABPersonJobTitleProperty = 7;
inline constexpr ABPropertyID kABPersonNoteProperty = 8;
inline constexpr ABPropertyID kABPersonEmailProperty = 20;
inline constexpr ABPropertyID kABPersonPhoneProperty = 21;
inline constexpr ABPropertyID kABPersonAddressProperty = 22;
inline constexpr ABPropertyID kABPersonURLProperty = 23;

// Keys of an address value (a dictionary).
inline constexpr const char* kABPersonAddressStreetKey = "Street";
inline constexpr const char* kABPersonAddressCityKey = "City";
inline constexpr const char* kABPersonAddressStateKey = "State";
inline constexpr const char* kABPersonAddressZIPKey = "ZIP";
inline constexpr const char* kABPersonAddressCountryKey = "Country";
// The ISO 3166 code of the country: a card's two-letter country, or the code of a country name in English,
// German, French or Italian ("Switzerland", "Schweiz" → "CH"); absent when the name is none of these.
inline constexpr const char* kABPersonAddressCountryCodeKey = "CountryCode";

enum class ABPropertyType : int { Invalid = 0, String = 1, MultiString = 257, MultiDictionary = 261 };

// The type of a person property; Invalid for an unknown id.
ABPropertyType ABPersonGetTypeOfProperty(ABPropertyID property);
bool ABPropertyTypeIsMulti(ABPropertyType type);
// The name a person reads for the property ("First Name", "Email"); empty for an unknown id.
std::string ABPersonCopyLocalizedPropertyName(ABPropertyID property);

// A list of labelled values; each value keeps its identifier when others are added.
class ABMultiValue {
public:
    struct Entry {
        ABMultiValueIdentifier identifier;
        std::string label;  // "work", "home", "cell"... as the card says; empty when it says none
        Value value;
    };
    size_t count() const { return entries_.size(); }
    const Value& valueAtIndex(size_t index) const { return entries_.at(index).value; }
    const std::string& labelAtIndex(size_t index) const { return entries_.at(index).label; }
    ABMultiValueIdentifier identifierAtIndex(size_t index) const { return entries_.at(index).identifier; }
    // The index of the identifier, or -1.
    long indexForIdentifier(ABMultiValueIdentifier identifier) const;
    ABMultiValueIdentifier add(Value value, std::string label);
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    ABMultiValueIdentifier next_ = 0;
};

// A person.
class ABRecord {
public:
    // A string for a single-value property, a multi-value for a multi-value one (as a shared pointer inside the
    // Value's object slot is not what callers want, there are two getters); none / null when the person has no
    // value.
    Value value(ABPropertyID property) const;
    std::shared_ptr<const ABMultiValue> multiValue(ABPropertyID property) const;
    void setValue(ABPropertyID property, Value value);
    void setMultiValue(ABPropertyID property, std::shared_ptr<const ABMultiValue> value);
    // "First Last", or the organisation when there is no name.
    std::string compositeName() const;

private:
    std::map<ABPropertyID, Value> single_;
    std::map<ABPropertyID, std::shared_ptr<const ABMultiValue>> multi_;
};
using ABRecordRef = std::shared_ptr<const ABRecord>;

// The people of vCard text: every BEGIN:VCARD ... END:VCARD block. Lines of unknown properties are skipped;
// text that holds no card, a card that does not end, or more than 1 MiB of text is an error (domain "ABVCard").
struct ABVCardResult {
    std::vector<ABRecordRef> people;
    ErrorPtr error;
};
ABVCardResult ABPersonCreatePeopleFromVCardRepresentation(const std::string& text);
ABVCardResult ABPersonCreatePeopleFromVCardFile(const std::string& path);

class ABPeoplePickerNavigationController;
class ABPersonViewController;

class ABPeoplePickerNavigationControllerDelegate {
public:
    virtual ~ABPeoplePickerNavigationControllerDelegate() = default;
    virtual void peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController& picker) = 0;
    // True lets the picker show the person's card, where the user picks a value.
    virtual bool peoplePickerShouldContinueAfterSelectingPerson(ABPeoplePickerNavigationController& picker,
                                                                const ABRecordRef& person) = 0;
    virtual bool peoplePickerShouldContinueAfterSelectingPersonProperty(ABPeoplePickerNavigationController& picker,
                                                                        const ABRecordRef& person, ABPropertyID property,
                                                                        ABMultiValueIdentifier identifier) = 0;
};

// The people picker: a navigation controller whose people are given (a vCard file, or records): at first those of
// the bundle's "contacts.vcf", when it has one. Its first screen lists them by name, with a cancel button in
// its bar; a touch on a name or the driver picks a person (selectPerson), the button or the driver cancels.
class ABPeoplePickerNavigationController : public UINavigationController {
public:
    ABPeoplePickerNavigationController();
    void loadView() override;
    std::shared_ptr<ABPeoplePickerNavigationControllerDelegate> peoplePickerDelegate() const { return delegate_.lock(); }
    void setPeoplePickerDelegate(std::weak_ptr<ABPeoplePickerNavigationControllerDelegate> d) { delegate_ = std::move(d); }

    const std::vector<ABRecordRef>& people() const { return people_; }
    void setPeople(std::vector<ABRecordRef> people);
    // Replaces the people by those of the file; the error of a file that gives none (the people stay).
    ErrorPtr loadPeopleFromVCardFile(const std::string& path);

    // The user picks the person at the index; false when there is none. When the delegate lets the picker go
    // on, it shows the person's card.
    bool selectPerson(size_t index);
    void cancel();

private:
    void reloadList();
    std::weak_ptr<ABPeoplePickerNavigationControllerDelegate> delegate_;
    std::vector<ABRecordRef> people_;
    std::shared_ptr<UIViewController> list_;
};

class ABPersonViewControllerDelegate {
public:
    virtual ~ABPersonViewControllerDelegate() = default;
    // True lets the card do its default action (call, mail); the stand-in does nothing more.
    virtual bool personViewControllerShouldPerformDefaultAction(ABPersonViewController& view, const ABRecordRef& person,
                                                                ABPropertyID property,
                                                                ABMultiValueIdentifier identifier) = 0;
};

// A person's card, showing the displayed properties' values in a table (label and value a row); a tap on a
// value, or selectValue, asks the delegate.
class ABPersonViewController : public UIViewController {
public:
    void loadView() override;
    const ABRecordRef& displayedPerson() const { return person_; }
    void setDisplayedPerson(ABRecordRef person) { person_ = std::move(person); }
    // Empty: every property.
    const std::vector<ABPropertyID>& displayedProperties() const { return properties_; }
    void setDisplayedProperties(std::vector<ABPropertyID> properties) { properties_ = std::move(properties); }
    std::shared_ptr<ABPersonViewControllerDelegate> personViewDelegate() const { return delegate_.lock(); }
    void setPersonViewDelegate(std::weak_ptr<ABPersonViewControllerDelegate> d) { delegate_ = std::move(d); }

    // The user taps the value at the index of a multi-value property (or the value as a whole with index -1);
    // false when the card does not show it.
    bool selectValue(ABPropertyID property, long index);

    // The rows the card shows: property and index (-1 for a single value), in order.
    std::vector<std::pair<ABPropertyID, long>> rows() const;

private:
    ABRecordRef person_;
    std::vector<ABPropertyID> properties_;
    std::shared_ptr<class ABCardTable> table_;
    std::weak_ptr<ABPersonViewControllerDelegate> delegate_;
};

}  // namespace platform
