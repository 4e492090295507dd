#pragma once
#include <map>
#include <memory>
#include <vector>
#include "platform/Object.h"
#include "platform/ui/AddressBook.h"

class ZDRContactPickerController;

// Receives the picker's results. Held weakly.
class ZDRContactPickerControllerDelegate {
public:
    virtual ~ZDRContactPickerControllerDelegate() = default;
    virtual void contactPickerDidCancel(ZDRContactPickerController& picker) = 0;
    virtual void contactPickerDidFinish(ZDRContactPickerController& picker) = 0;
    virtual void contactPickerDidSelectValue(ZDRContactPickerController&, const platform::Value& /*value*/,
                                             platform::ABPropertyID /*property*/) {}
    virtual void contactPickerDidSelectPerson(ZDRContactPickerController&, const platform::ABRecordRef& /*person*/) {}
};

// Lets the user pick a person from the address book (here: the people of a vCard file, see platform's address
// book stand-in) and then, for each desired property in order, one value: a property with one value is taken at
// once, one with several shows the person's card with only that property, where the user taps one; a property
// without a value is skipped. Every chosen value goes to the delegate and into selectedValues; when the walk is
// through, the delegate is told contactPickerDidFinish. The desired list names each property at most once (a
// repeated one would send the walk back).
//
// Present it from a controller (presentModalContactPickerController) and dismiss it from the same controller on
// finish or cancel; it keeps itself alive while presented. Main thread only.
class ZDRContactPickerController : public platform::Object,
                                   public platform::ABPeoplePickerNavigationControllerDelegate,
                                   public platform::ABPersonViewControllerDelegate {
public:
    // With no people picker, one is made on first use.
    static std::shared_ptr<ZDRContactPickerController> make(
        std::shared_ptr<platform::ABPeoplePickerNavigationController> picker = nullptr);

    const std::shared_ptr<platform::ABPeoplePickerNavigationController>& peoplePickerNavigationController();
    std::shared_ptr<ZDRContactPickerControllerDelegate> contactPickerDelegate() const { return delegate_.lock(); }
    void setContactPickerDelegate(std::weak_ptr<ZDRContactPickerControllerDelegate> d) { delegate_ = std::move(d); }
    const std::vector<platform::ABPropertyID>& desiredAddressBookProperties() const { return desired_; }
    // Each property is kept at its first place only: the walk finds a property's successor by its first place, so
    // a property named again would send it back there and it would never end.
    void setDesiredAddressBookProperties(std::vector<platform::ABPropertyID> properties);
    const std::map<platform::ABPropertyID, platform::Value>& selectedValues() const { return selected_; }
    const platform::ABRecordRef& selectedPerson() const { return person_; }

    // The people picker is presented (always animated) by the parent; the picker keeps itself alive until dismissed.
    void presentModalWithParent(platform::UIViewController& parent, bool animated);
    void dismissModalWithParent(platform::UIViewController& parent, bool animated);

    // The platform's callbacks.
    void peoplePickerNavigationControllerDidCancel(platform::ABPeoplePickerNavigationController& picker) override;
    bool peoplePickerShouldContinueAfterSelectingPerson(platform::ABPeoplePickerNavigationController& picker,
                                                        const platform::ABRecordRef& person) override;
    bool peoplePickerShouldContinueAfterSelectingPersonProperty(platform::ABPeoplePickerNavigationController&,
                                                                const platform::ABRecordRef&, platform::ABPropertyID,
                                                                platform::ABMultiValueIdentifier) override {
        return false;
    }
    bool personViewControllerShouldPerformDefaultAction(platform::ABPersonViewController& view,
                                                        const platform::ABRecordRef& person,
                                                        platform::ABPropertyID property,
                                                        platform::ABMultiValueIdentifier identifier) override;

    // The next desired property after `property` (the first for -1); -1 after the last or for one not listed.
    platform::ABPropertyID successorForProperty(platform::ABPropertyID property) const;

private:
    ZDRContactPickerController() = default;
    void setSelectedPerson(const platform::ABRecordRef& person);
    void selectValuesFromPerson(const platform::ABRecordRef& person, platform::ABPropertyID previous);
    void setValueForPerson(const platform::ABRecordRef& person, platform::ABPropertyID property,
                           platform::ABMultiValueIdentifier identifier);
    void setValue(const platform::Value& value, platform::ABPropertyID property);

    std::weak_ptr<ZDRContactPickerControllerDelegate> delegate_;
    std::shared_ptr<platform::ABPeoplePickerNavigationController> picker_;
    std::vector<platform::ABPropertyID> desired_;
    std::map<platform::ABPropertyID, platform::Value> selected_;
    platform::ABRecordRef person_;
    std::shared_ptr<ZDRContactPickerController> keepAlive_;
};

// Presenting and dismissing from a controller, as a category of the controller would.
void presentModalContactPickerController(platform::UIViewController& parent,
                                         const std::shared_ptr<ZDRContactPickerController>& picker, bool animated);
void dismissModalContactPickerController(platform::UIViewController& parent,
                                         const std::shared_ptr<ZDRContactPickerController>& picker, bool animated);
