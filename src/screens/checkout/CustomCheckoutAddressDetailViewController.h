#pragma once
#include "screens/checkout/CheckoutAddressDetailViewController.h"

// The customer's address form, the one the checkout shows: one section of eight rows (name, department,
// street, number, ZIP, town, country, phone; name, ZIP, town and country must be filled) and the address-book
// properties organisation, department, address, e-mail and phone. The department row binds to a field that
// only a company has: for a private person it shows nothing and keeps nothing. Everything else is the generic
// form's. Main thread only.
class CustomCheckoutAddressDetailViewController : public CheckoutAddressDetailViewController {
public:
    CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) override;
    std::vector<platform::ABPropertyID> desiredAddressBookProperties() const override;
    std::string className() const override { return "CustomCheckoutAddressDetailViewController"; }
};
