#include "screens/checkout/CustomCheckoutAddressDetailViewController.h"
#include "foundation/ZDRLocalization.h"

// One section:
//   row  label               mandatory  input    key path
//   0    name                yes        text     person.name
//   1    company_department  no         text     person.department
//   2    street              no         text     postalAddress.street
//   3    street_number       no         text     postalAddress.streetNumber
//   4    zip                 yes        numbers  postalAddress.zip
//   5    town                yes        text     postalAddress.town
//   6    country (chooser)   yes                 countryCode of the form
//   7    phone               no         phone    person.phone
CheckoutDataSourceConfiguration CustomCheckoutAddressDetailViewController::dataSourceConfigurationAtIndexPath(
    const platform::NSIndexPath& path) {
    CheckoutDataSourceConfiguration form;
    form.numberOfSectionsInTableView = 1;
    if (path.section != 0) {
        form.titleForHeaderInSection = ZDRLocalizedString("not_set");
        return form;
    }
    form.numberOfRowsInSection = 8;
    auto& row = form.cellConfiguration;
    switch (path.row) {
        case 0: row = addressRow("name", true, kCheckoutInputSentences, "person.name"); break;
        case 1: row = addressRow("company_department", false, kCheckoutInputSentences, "person.department"); break;
        case 2: row = addressRow("street", false, kCheckoutInputSentences, "postalAddress.street"); break;
        case 3: row = addressRow("street_number", false, kCheckoutInputSentences, "postalAddress.streetNumber"); break;
        case 4: row = addressRow("zip", true, kCheckoutInputNumbers, "postalAddress.zip"); break;
        case 5: row = addressRow("town", true, kCheckoutInputSentences, "postalAddress.town"); break;
        case 6: row = chooserRow("country", true, "countryCode", "countryItems"); break;
        case 7: row = addressRow("phone", false, kCheckoutInputPhone, "person.phone"); break;
        default: break;
    }
    return form;
}

std::vector<platform::ABPropertyID> CustomCheckoutAddressDetailViewController::desiredAddressBookProperties() const {
    using namespace platform;
    return {kABPersonOrganizationProperty, kABPersonDepartmentProperty, kABPersonAddressProperty, kABPersonEmailProperty,
            kABPersonPhoneProperty};
}
