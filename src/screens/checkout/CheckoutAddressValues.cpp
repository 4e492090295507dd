/*
 * Translates between string key paths and the typed members of an address, so that a form row can
 * read and write a field without knowing the model's classes. Reading builds a fresh dictionary of
 * the person or the postal address on each call; writing splits the path at its first dot, stores
 * into the shared record itself and then announces the changed path. The field names are spelled
 * once for reading and once for writing, so a new field has to be added to both sides. Keys
 * outside these two groups go to the base class.
 */
#include "screens/checkout/CheckoutAddressValues.h"
#include <optional>
#include <string>
#include "model/RAddress.h"

using platform::Value;

namespace {

Value addressFieldValue(const std::optional<std::string>& value) { return value ? Value(*value) : Value(); }

// An empty or missing text clears the field.
std::optional<std::string> optionalAddressText(const Value& value) {
    // None and empty text both end as nullopt, so an optional member set through here never holds
    // an empty string.
    if (value.isNone()) return std::nullopt;
    std::string text = value.toString();
    if (text.empty()) return std::nullopt;
    return text;
}

Value::Dictionary personFields(const RPerson& person) {
    Value::Dictionary fields{{"name", person.name}, {"phone", addressFieldValue(person.phone)}, {"eMail", addressFieldValue(person.eMail)},
                             {"fax", addressFieldValue(person.fax)}};
    // The person's dynamic type decides which extra keys exist: a company's dictionary has no
    // "firstName" entry at all, while a natural person without one has the entry with an empty
    // value.
    if (const auto* natural = dynamic_cast<const RNaturalPerson*>(&person)) {
        fields["firstName"] = addressFieldValue(natural->firstName);
        fields["prefix"] = addressFieldValue(natural->prefix);
        fields["dateOfBirth"] = natural->dateOfBirth ? Value(*natural->dateOfBirth) : Value();
    }
    if (const auto* company = dynamic_cast<const RJuristicPerson*>(&person)) {
        fields["companyNameAttribute"] = addressFieldValue(company->companyNameAttribute);
        fields["department"] = addressFieldValue(company->department);
        fields["vatNumber"] = company->vatNumber ? Value(*company->vatNumber) : Value();
    }
    return fields;
}

Value::Dictionary postalFields(const RPostalAddress& postal) {
    return {{"street", postal.street},         {"streetNumber", addressFieldValue(postal.streetNumber)},
            {"poBox", addressFieldValue(postal.poBox)},     {"zip", postal.zip},
            {"town", postal.town},             {"countryCode", addressFieldValue(postal.countryCode)}};
}

// A field that is unknown, or belongs to the other kind of person, matches no branch and leaves
// the person unchanged.
void writePerson(RPerson& person, std::string_view field, const Value& value) {
    auto* natural = dynamic_cast<RNaturalPerson*>(&person);
    auto* company = dynamic_cast<RJuristicPerson*>(&person);
    // The name is a plain string, so clearing it stores "" where the optional fields become
    // nullopt.
    if (field == "name") person.name = optionalAddressText(value).value_or("");
    else if (field == "phone") person.phone = optionalAddressText(value);
    else if (field == "eMail") person.eMail = optionalAddressText(value);
    else if (field == "fax") person.fax = optionalAddressText(value);
    else if (natural && field == "firstName") natural->firstName = optionalAddressText(value);
    else if (natural && field == "prefix") natural->prefix = optionalAddressText(value);
    else if (natural && field == "dateOfBirth")
        natural->dateOfBirth = value.type() == Value::Type::Date ? std::optional(value.date()) : std::nullopt;
    else if (company && field == "companyNameAttribute") company->companyNameAttribute = optionalAddressText(value);
    else if (company && field == "department") company->department = optionalAddressText(value);
    else if (company && field == "vatNumber") company->vatNumber = optionalAddressText(value) ? std::optional(value.toInt()) : std::nullopt;
}

void writePostal(RPostalAddress& postal, std::string_view field, const Value& value) {
    if (field == "street") postal.street = optionalAddressText(value).value_or("");
    else if (field == "streetNumber") postal.streetNumber = optionalAddressText(value);
    else if (field == "poBox") postal.poBox = optionalAddressText(value);
    else if (field == "zip") postal.zip = optionalAddressText(value).value_or("");
    else if (field == "town") postal.town = optionalAddressText(value).value_or("");
    else if (field == "countryCode") postal.countryCode = optionalAddressText(value);
}

}  // namespace

Value CheckoutAddressValues::valueForKey(std::string_view key) const {
    if (key == "person") return address_ && address_->person() ? Value(personFields(*address_->person())) : Value();
    if (key == "postalAddress")
        return address_ && address_->postalAddress() ? Value(postalFields(*address_->postalAddress())) : Value();
    return KeyValueObservable::valueForKey(key);
}

// For "person.name" the dot is at 6, giving owner "person" and field "name". A bare "person" has
// no dot, so its field stays empty and the path goes to the base class.
void CheckoutAddressValues::setValueForKeyPath(const Value& value, std::string_view keyPath) {
    auto dot = keyPath.find('.');
    std::string_view owner = keyPath.substr(0, dot);
    std::string_view field = dot == std::string_view::npos ? std::string_view() : keyPath.substr(dot + 1);
    if (owner == "person" && !field.empty()) {
        if (address_ && address_->person()) writePerson(*address_->person(), field, value);
    } else if (owner == "postalAddress" && !field.empty()) {
        if (address_) {
            // The postal part is created on the first write, since writePostal needs an object to
            // fill; a missing person is not created, because its kind would be unknown here.
            if (!address_->postalAddress()) address_->setPostalAddress(std::make_shared<RPostalAddress>());
            writePostal(*address_->postalAddress(), field, value);
        }
    } else {
        KeyValueObservable::setValueForKeyPath(value, keyPath);
        return;
    }
    // Reached only for the two groups handled above, with the full path, so observers of
    // "person.name" are told under that same path.
    didChangeValueForKeyPath(std::string(keyPath));
}
