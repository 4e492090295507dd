#include "screens/checkout/CheckoutAddressValues.h"
#include <optional>
#include <string>
#include "model/RAddress.h"

using platform::Value;

namespace {

Value text(const std::optional<std::string>& value) { return value ? Value(*value) : Value(); }

// An empty or missing text clears the field.
std::optional<std::string> optionalText(const Value& value) {
    if (value.isNone()) return std::nullopt;
    std::string text = value.toString();
    if (text.empty()) return std::nullopt;
    return text;
}

Value::Dictionary personFields(const RPerson& person) {
    Value::Dictionary fields{{"name", person.name}, {"phone", text(person.phone)}, {"eMail", text(person.eMail)},
                             {"fax", text(person.fax)}};
    if (const auto* natural = dynamic_cast<const RNaturalPerson*>(&person)) {
        fields["firstName"] = text(natural->firstName);
        fields["prefix"] = text(natural->prefix);
        fields["dateOfBirth"] = natural->dateOfBirth ? Value(*natural->dateOfBirth) : Value();
    }
    if (const auto* company = dynamic_cast<const RJuristicPerson*>(&person)) {
        fields["companyNameAttribute"] = text(company->companyNameAttribute);
        fields["department"] = text(company->department);
        fields["vatNumber"] = company->vatNumber ? Value(*company->vatNumber) : Value();
    }
    return fields;
}

Value::Dictionary postalFields(const RPostalAddress& postal) {
    return {{"street", postal.street},         {"streetNumber", text(postal.streetNumber)},
            {"poBox", text(postal.poBox)},     {"zip", postal.zip},
            {"town", postal.town},             {"countryCode", text(postal.countryCode)}};
}

void writePerson(RPerson& person, std::string_view field, const Value& value) {
    auto* natural = dynamic_cast<RNaturalPerson*>(&person);
    auto* company = dynamic_cast<RJuristicPerson*>(&person);
    if (field == "name") person.name = optionalText(value).value_or("");
    else if (field == "phone") person.phone = optionalText(value);
    else if (field == "eMail") person.eMail = optionalText(value);
    else if (field == "fax") person.fax = optionalText(value);
    else if (natural && field == "firstName") natural->firstName = optionalText(value);
    else if (natural && field == "prefix") natural->prefix = optionalText(value);
    else if (natural && field == "dateOfBirth")
        natural->dateOfBirth = value.type() == Value::Type::Date ? std::optional(value.date()) : std::nullopt;
    else if (company && field == "companyNameAttribute") company->companyNameAttribute = optionalText(value);
    else if (company && field == "department") company->department = optionalText(value);
    else if (company && field == "vatNumber") company->vatNumber = optionalText(value) ? std::optional(value.toInt()) : std::nullopt;
}

void writePostal(RPostalAddress& postal, std::string_view field, const Value& value) {
    if (field == "street") postal.street = optionalText(value).value_or("");
    else if (field == "streetNumber") postal.streetNumber = optionalText(value);
    else if (field == "poBox") postal.poBox = optionalText(value);
    else if (field == "zip") postal.zip = optionalText(value).value_or("");
    else if (field == "town") postal.town = optionalText(value).value_or("");
    else if (field == "countryCode") postal.countryCode = optionalText(value);
}

}  // namespace

Value CheckoutAddressValues::valueForKey(std::string_view key) const {
    if (key == "person") return address_ && address_->person() ? Value(personFields(*address_->person())) : Value();
    if (key == "postalAddress")
        return address_ && address_->postalAddress() ? Value(postalFields(*address_->postalAddress())) : Value();
    return KeyValueObservable::valueForKey(key);
}

void CheckoutAddressValues::setValueForKeyPath(const Value& value, std::string_view keyPath) {
    auto dot = keyPath.find('.');
    std::string_view owner = keyPath.substr(0, dot);
    std::string_view field = dot == std::string_view::npos ? std::string_view() : keyPath.substr(dot + 1);
    if (owner == "person" && !field.empty()) {
        if (address_ && address_->person()) writePerson(*address_->person(), field, value);
    } else if (owner == "postalAddress" && !field.empty()) {
        if (address_) {
            if (!address_->postalAddress()) address_->setPostalAddress(std::make_shared<RPostalAddress>());
            writePostal(*address_->postalAddress(), field, value);
        }
    } else {
        KeyValueObservable::setValueForKeyPath(value, keyPath);
        return;
    }
    didChangeValueForKeyPath(std::string(keyPath));
}
