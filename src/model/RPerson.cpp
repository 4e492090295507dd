#include "model/RPerson.h"
#include <array>
#include "foundation/ZDRLocalization.h"
#include "model/RecordContext.h"
#include "model/UserRecordCoding.h"
#include "webservice/TypesSchema.h"

using namespace usercoding;
using webservice::types_JuristicPerson;
using webservice::types_NaturalPerson;
using webservice::types_Person;

namespace {
constexpr std::array<const char*, 4> kPrefixes = {"MS", "MR", "MRANDMS", "FAMILY"};

std::optional<std::string> optionalOf(const std::optional<std::string>& v) { return v; }
}  // namespace

// ---- RPerson

RPerson::RPerson(ZDRReader& reader)
    : name(readText(reader)), phone(readOptionalText(reader)), eMail(readOptionalText(reader)),
      fax(readOptionalText(reader)) {}

RPerson::RPerson(const types_Person& message)
    : name(message.name().value_or(std::string())), phone(optionalOf(message.phone())),
      eMail(optionalOf(message.eMail())), fax(optionalOf(message.fax())) {}

void RPerson::writeToWriter(ZDRWriter& writer) const {
    writer.writeByte(getType());
    writeText(writer, name);
    writeOptionalText(writer, phone);
    writeOptionalText(writer, eMail);
    writeOptionalText(writer, fax);
    writeOwnFields(writer);
}

void RPerson::fillMessage(types_Person& message) const {
    message.setName(name);
    message.setPhone(phone);
    message.setEMail(eMail);
    message.setFax(fax);
}

std::shared_ptr<types_Person> RPerson::soapPerson() const {
    auto message = std::make_shared<types_Person>();
    fillMessage(*message);
    return message;
}

std::string RPerson::description() const {
    return "<RPerson> name=" + name + " phone=" + orNull(phone) + " eMail=" + orNull(eMail) + " fax=" + orNull(fax);
}

// ---- RNaturalPerson

RNaturalPerson::RNaturalPerson(ZDRReader& reader) : RPerson(reader) {
    prefix = readOptionalText(reader);
    firstName = readOptionalText(reader);
    mobilePhone = readOptionalText(reader);
    dateOfBirth = readOptionalDate(reader);
}

RNaturalPerson::RNaturalPerson(const types_Person& message) : RPerson(message) {
    auto* natural = dynamic_cast<const types_NaturalPerson*>(&message);
    if (!natural) return;
    prefix = webservice::types_NaturalPerson_prefixToString(natural->prefix());
    firstName = natural->prename();
    mobilePhone = natural->mobilePhone();
    dateOfBirth = natural->dateOfBirth();
}

void RNaturalPerson::writeOwnFields(ZDRWriter& writer) const {
    writeOptionalText(writer, prefix);
    writeOptionalText(writer, firstName);
    writeOptionalText(writer, mobilePhone);
    writeOptionalDate(writer, dateOfBirth);
}

std::shared_ptr<types_Person> RNaturalPerson::soapPerson() const {
    auto message = std::make_shared<types_NaturalPerson>();
    fillMessage(*message);
    message->setPrefix(webservice::types_NaturalPerson_prefixFromString(prefix.value_or(std::string())));
    message->setPrename(firstName);
    message->setMobilePhone(mobilePhone);
    message->setDateOfBirth(dateOfBirth);
    return message;
}

int RNaturalPerson::prefixIndex() const {
    return prefixWithTypesPrefix(webservice::types_NaturalPerson_prefixFromString(prefix.value_or(std::string())));
}

int RNaturalPerson::prefixWithTypesPrefix(int32_t typesPrefix) {
    return typesPrefix >= 1 && typesPrefix <= 4 ? typesPrefix - 1 : 4;
}

int32_t RNaturalPerson::typesPrefixWithPrefix(int index) { return index >= 0 && index <= 3 ? index + 1 : 0; }

std::string RNaturalPerson::genderWithPrefix(int index) {
    if (index < 0 || index > 3) return {};
    return ZDRLocalization::sharedLocalization().localizedStringForKey(kPrefixes[size_t(index)]);
}

std::string RNaturalPerson::description() const {
    return RPerson::description() + " prefix=" + orNull(prefix) + " firstName=" + orNull(firstName) +
           " mobilePhone=" + orNull(mobilePhone) +
           " dateOfBirth=" + (dateOfBirth ? std::to_string(int64_t(dateOfBirth->seconds)) : std::string("(null)"));
}

// ---- RJuristicPerson

RJuristicPerson::RJuristicPerson(ZDRReader& reader) : RPerson(reader) {
    if (reader.readBOOL()) vatNumber = reader.readLongLong();
    companyNameAttribute = readOptionalText(reader);
    department = readOptionalText(reader);
}

RJuristicPerson::RJuristicPerson(const types_Person& message) : RPerson(message) {
    auto* juristic = dynamic_cast<const types_JuristicPerson*>(&message);
    if (!juristic) return;
    vatNumber = juristic->vatNumber();
    companyNameAttribute = juristic->companyNameAttribute();
    department = juristic->department();
}

void RJuristicPerson::writeOwnFields(ZDRWriter& writer) const {
    if (writer.writeBOOL(vatNumber.has_value())) writer.writeLongLong(*vatNumber);
    writeOptionalText(writer, companyNameAttribute);
    writeOptionalText(writer, department);
}

std::shared_ptr<types_Person> RJuristicPerson::soapPerson() const {
    auto message = std::make_shared<types_JuristicPerson>();
    fillMessage(*message);
    message->setVatNumber(vatNumber);
    message->setCompanyNameAttribute(companyNameAttribute);
    message->setDepartment(department);
    return message;
}

std::string RJuristicPerson::description() const {
    return RPerson::description() + " vatNumber=" + (vatNumber ? std::to_string(*vatNumber) : std::string("(null)")) +
           " companyNameAttribute=" + orNull(companyNameAttribute) + " department=" + orNull(department);
}

// ---- Factory

std::shared_ptr<RPerson> RPersonFactory::createPersonWithReader(ZDRReader& reader) {
    switch (reader.readByte()) {
        case RPerson::kPerson: return std::make_shared<RPerson>(reader);
        case RPerson::kNaturalPerson: return std::make_shared<RNaturalPerson>(reader);
        case RPerson::kJuristicPerson: return std::make_shared<RJuristicPerson>(reader);
        default: return nullptr;
    }
}

std::shared_ptr<RPerson> RPersonFactory::createPersonWithSoapPerson(const types_Person& message) {
    if (dynamic_cast<const types_NaturalPerson*>(&message)) return std::make_shared<RNaturalPerson>(message);
    if (dynamic_cast<const types_JuristicPerson*>(&message)) return std::make_shared<RJuristicPerson>(message);
    return std::make_shared<RPerson>(message);
}

std::shared_ptr<RPerson> readOptionalPerson(ZDRReader& reader) {
    if (!reader.readBOOL()) return nullptr;
    auto person = RPersonFactory::createPersonWithReader(reader);
    if (!person) throwBrokenRecord("Unknown person type.");
    return person;
}

void writeOptionalPerson(ZDRWriter& writer, const std::shared_ptr<RPerson>& person) {
    if (writer.writeBOOL(person != nullptr)) person->writeToWriter(writer);
}
