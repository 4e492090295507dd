#pragma once
#include <memory>
#include <string_view>
#include "platform/KeyValueObserving.h"

class RAddress;

// An address as form rows bind to it: the key paths "person.<field>" (name, phone, eMail, fax, firstName,
// prefix, dateOfBirth, companyNameAttribute, department, vatNumber) and "postalAddress.<field>" (street,
// streetNumber, poBox, zip, town, countryCode) read and write the RAddress it holds; "address" is the record.
// A field the address's kind of person does not have reads as none and takes no value (a company has no first
// name, a private person no department), so a row bound to it shows nothing instead of failing. An empty text
// clears an optional field. Owned by the screen that shows the address; main thread only.
class CheckoutAddressValues : public platform::KeyValueObservable {
public:
    explicit CheckoutAddressValues(std::shared_ptr<RAddress> address) : address_(std::move(address)) {}

    const std::shared_ptr<RAddress>& address() const { return address_; }
    void setAddress(std::shared_ptr<RAddress> address) { address_ = std::move(address); }

    platform::Value valueForKey(std::string_view key) const override;
    void setValueForKeyPath(const platform::Value& value, std::string_view keyPath) override;

private:
    std::shared_ptr<RAddress> address_;
};
