#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/ui/AddressBook.h"
#include "screens/checkout/CheckoutStepViewController.h"
#include "toolkit/ZDRContactPickerController.h"

class CheckoutAddressValues;
class CheckoutChooserItem;
class CheckoutFormValues;
class RAddress;

// The address form: adds a new address or edits one, in a checkout and in the address management (state 10,
// opened from the address list). It edits a copy: the model's address is replaced by the copy only on save,
// after which the processor keeps it and returns to the list; back and abort drop the edits. The salutation and
// country rows choose from the model's lists (salutations through the string tables, country names in the
// language of the application's locale and sorted as its readers sort); the address's own salutation and country
// are shown and offered even where the list lacks them; a list of one country fills an address that has none;
// without a list they offer no choice and saving leaves the address's salutation and country as they were (a
// field the form does not offer keeps its value). The address can be filled from
// a contact of the address book (the contact picker); a cancelled import puts the address back as it was.
//
// This generic form shows the company, person, address and contact sections (a company address) or the last
// three; the customer's form (CustomCheckoutAddressDetailViewController) replaces the rows and the address-book
// properties. Rows bind to the edited address (CheckoutAddressValues) and to the form's own values ("gender",
// "countryCode" and their choices). Main thread only.
class CheckoutAddressDetailViewController : public CheckoutStepViewController, public ZDRContactPickerControllerDelegate {
public:
    // The state in which the person rows ask for the date of birth and the company's VAT number as well.
    static constexpr uint32_t kStateAccountForm = 8;
    // The key of an address-book address with the country's ISO code.
    static constexpr const char* kAddressCountryCodeKey = "CountryCode";

    void setupMode() override;
    CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) override;

    void saveButtonAction() override;
    void takeFromAddressBookButtonAction() override;

    // ---- Contact picker
    void contactPickerDidSelectValue(ZDRContactPickerController& picker, const platform::Value& value,
                                     platform::ABPropertyID property) override;
    void contactPickerDidFinish(ZDRContactPickerController& picker) override;
    void contactPickerDidCancel(ZDRContactPickerController& picker) override;
    virtual std::vector<platform::ABPropertyID> desiredAddressBookProperties() const;
    // The people picker the import uses (one made by the platform when none is given); for tests and the driver.
    static void setPeoplePickerMaker(std::function<std::shared_ptr<platform::ABPeoplePickerNavigationController>()> maker);

    // ---- State
    const std::shared_ptr<RAddress>& address() const;
    const std::shared_ptr<RAddress>& keepAddress() const { return keepAddress_; }
    std::optional<std::string> gender() const;
    std::optional<std::string> countryCode() const;
    void setCountryCode(std::optional<std::string> code);
    const std::vector<std::shared_ptr<CheckoutChooserItem>>& genderItems() const { return genderItems_; }
    const std::vector<std::shared_ptr<CheckoutChooserItem>>& countryItems() const { return countryItems_; }
    const std::shared_ptr<CheckoutAddressValues>& addressValues() const { return addressValues_; }
    const std::shared_ptr<CheckoutFormValues>& formValues() const { return formValues_; }
    bool addressContainsStreet = true, addressContainsZip = true, addressContainsTown = true, addressContainsCountry = true;

    std::string className() const override { return "CheckoutAddressDetailViewController"; }

protected:
    void didInitWithModel() override;
    // A text row bound to the edited address.
    CheckoutTableViewCellConfiguration addressRow(const char* labelKey, bool mandatory, int32_t inputType,
                                                  const char* keyPath) const;
    // A chooser row bound to the form's value and choices ("gender"/"genderItems", "countryCode"/"countryItems").
    CheckoutTableViewCellConfiguration chooserRow(const char* labelKey, bool mandatory, const char* keyPath,
                                                  const char* itemsKeyPath) const;

private:
    // A new address: a fresh id that no listed address has, a company, an empty postal address.
    std::shared_ptr<RAddress> initAdddress() const;
    void publishChoices();
    // Refuses a save whose field `keyPath` is longer than a stored address holds: tells which field and marks
    // its row; nothing is saved and the texts stay as typed.
    void refuseTextTooLongToStore(const std::string& keyPath);
    // Adds the country of `code` to the choices (sorted, published) unless it is one of them.
    void offerCountry(const std::string& code);
    std::shared_ptr<ZDRContactPickerController> picker_;

    std::shared_ptr<CheckoutAddressValues> addressValues_;
    std::shared_ptr<CheckoutFormValues> formValues_;
    std::shared_ptr<RAddress> keepAddress_;
    std::vector<std::shared_ptr<CheckoutChooserItem>> genderItems_, countryItems_;
};
