/*
 * Converts persons between the stored record, the objects and the service messages, for the plain,
 * natural and juristic kinds. RPersonFactory chooses the class, by type byte for a record and by
 * dynamic type for a message; the base constructor then fills the common fields and the derived
 * one adds its own. Writing mirrors this: writeToWriter puts the type byte and common fields, then
 * calls writeOwnFields. The constructors expect the type byte to be gone already, so records are
 * read through the factory.
 */
#include "model/RPerson.h"
#include <array>
#include "foundation/ZDRLocalization.h"
#include "model/RecordContext.h"
#include "model/UserRecordCoding.h"
#include "webservice/TypesSchema.h"

using webservice::types_JuristicPerson;
using webservice::types_NaturalPerson;
using webservice::types_Person;

namespace {
// The index is the prefix position, which is the service code minus one. The entries also serve as
// localization keys, so neither order nor spelling can change alone.
constexpr std::array<const char*, 4> kPersonPrefixes = {"MS", "MR", "MRANDMS", "FAMILY"};

std::optional<std::string> optionalPersonText(const std::optional<std::string>& v) { return v; }
}  // namespace

// ---- RPerson

RPerson::RPerson(ZDRReader& reader)
    : name(usercoding::readText(reader)), phone(usercoding::readOptionalText(reader)), eMail(usercoding::readOptionalText(reader)),
      fax(usercoding::readOptionalText(reader)) {}

// name is not optional, so a message without one gives the empty text; the other three fields stay
// absent.
RPerson::RPerson(const types_Person& message)
    : name(message.name().value_or(std::string())), phone(optionalPersonText(message.phone())),
      eMail(optionalPersonText(message.eMail())), fax(optionalPersonText(message.fax())) {}

// The reading constructor takes the fields in the order the members are declared, because
// initialisers run in declaration order. Reordering name, phone, eMail or fax in the class would
// therefore break the match with the sequence written here.
void RPerson::writeToWriter(ZDRWriter& writer) const {
    writer.writeByte(getType());
    usercoding::writeText(writer, name);
    usercoding::writeOptionalText(writer, phone);
    usercoding::writeOptionalText(writer, eMail);
    usercoding::writeOptionalText(writer, fax);
    // The fields of the kind come last because a derived constructor reads only after the base
    // constructor has finished.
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
    return "<RPerson> name=" + name + " phone=" + usercoding::orNull(phone) + " eMail=" + usercoding::orNull(eMail) + " fax=" + usercoding::orNull(fax);
}

// ---- RNaturalPerson

RNaturalPerson::RNaturalPerson(ZDRReader& reader) : RPerson(reader) {
    // Must stay in step with writeOwnFields below.
    prefix = usercoding::readOptionalText(reader);
    firstName = usercoding::readOptionalText(reader);
    mobilePhone = usercoding::readOptionalText(reader);
    dateOfBirth = usercoding::readOptionalDate(reader);
}

RNaturalPerson::RNaturalPerson(const types_Person& message) : RPerson(message) {
    auto* natural = dynamic_cast<const types_NaturalPerson*>(&message);
    // A message of another kind still gives a usable object holding just the common fields.
    if (!natural) return;
    prefix = webservice::types_NaturalPerson_prefixToString(natural->prefix());
    firstName = natural->prename();
    mobilePhone = natural->mobilePhone();
    dateOfBirth = natural->dateOfBirth();
}

void RNaturalPerson::writeOwnFields(ZDRWriter& writer) const {
    usercoding::writeOptionalText(writer, prefix);
    usercoding::writeOptionalText(writer, firstName);
    usercoding::writeOptionalText(writer, mobilePhone);
    usercoding::writeOptionalDate(writer, dateOfBirth);
}

std::shared_ptr<types_Person> RNaturalPerson::soapPerson() const {
    auto message = std::make_shared<types_NaturalPerson>();
    fillMessage(*message);
    // The message takes the prefix as a code, so the text is converted back; an absent prefix is
    // looked up as the empty text.
    message->setPrefix(webservice::types_NaturalPerson_prefixFromString(prefix.value_or(std::string())));
    message->setPrename(firstName);
    message->setMobilePhone(mobilePhone);
    message->setDateOfBirth(dateOfBirth);
    return message;
}

int RNaturalPerson::prefixIndex() const {
    // Goes from text to service code to position: "MR" has code 2 and so position 1.
    return prefixWithTypesPrefix(webservice::types_NaturalPerson_prefixFromString(prefix.value_or(std::string())));
}

int RNaturalPerson::prefixWithTypesPrefix(int32_t typesPrefix) {
    // Codes 1 to 4 become positions 0 to 3; 0, 5 or a negative code becomes 4, the position for no
    // known prefix.
    return typesPrefix >= 1 && typesPrefix <= 4 ? typesPrefix - 1 : 4;
}

// Position 3 gives code 4, and position 4 gives code 0. The way back loses unknown codes: 5
// becomes position 4 and returns as 0.
int32_t RNaturalPerson::typesPrefixWithPrefix(int index) { return index >= 0 && index <= 3 ? index + 1 : 0; }

std::string RNaturalPerson::genderWithPrefix(int index) {
    // Keeps the index inside the four-entry table; position 4, which prefixIndex returns for an
    // unknown prefix, ends here.
    if (index < 0 || index > 3) return {};
    return ZDRLocalization::sharedLocalization().localizedStringForKey(kPersonPrefixes[size_t(index)]);
}

std::string RNaturalPerson::description() const {
    return RPerson::description() + " prefix=" + usercoding::orNull(prefix) + " firstName=" + usercoding::orNull(firstName) +
           " mobilePhone=" + usercoding::orNull(mobilePhone) +
           " dateOfBirth=" + (dateOfBirth ? std::to_string(int64_t(dateOfBirth->seconds)) : std::string("(null)"));
}

// ---- RJuristicPerson

RJuristicPerson::RJuristicPerson(ZDRReader& reader) : RPerson(reader) {
    // The number follows only when its flag is set, so an absent number and a stored 0 stay
    // distinct.
    if (reader.readBOOL()) vatNumber = reader.readLongLong();
    companyNameAttribute = usercoding::readOptionalText(reader);
    department = usercoding::readOptionalText(reader);
}

RJuristicPerson::RJuristicPerson(const types_Person& message) : RPerson(message) {
    auto* juristic = dynamic_cast<const types_JuristicPerson*>(&message);
    if (!juristic) return;
    vatNumber = juristic->vatNumber();
    companyNameAttribute = juristic->companyNameAttribute();
    department = juristic->department();
}

void RJuristicPerson::writeOwnFields(ZDRWriter& writer) const {
    // Relies on writeBOOL returning the flag it wrote, so the optional is dereferenced only when
    // it holds a value.
    if (writer.writeBOOL(vatNumber.has_value())) writer.writeLongLong(*vatNumber);
    usercoding::writeOptionalText(writer, companyNameAttribute);
    usercoding::writeOptionalText(writer, department);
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
           " companyNameAttribute=" + usercoding::orNull(companyNameAttribute) + " department=" + usercoding::orNull(department);
}

// ---- Factory

std::shared_ptr<RPerson> RPersonFactory::createPersonWithReader(ZDRReader& reader) {
    // The byte is consumed even when it is unknown, and the reader then stands at the start of
    // fields nobody has read.
    switch (reader.readByte()) {
        case RPerson::kPerson: return std::make_shared<RPerson>(reader);
        case RPerson::kNaturalPerson: return std::make_shared<RNaturalPerson>(reader);
        case RPerson::kJuristicPerson: return std::make_shared<RJuristicPerson>(reader);
        default: return nullptr;
    }
}

std::shared_ptr<RPerson> RPersonFactory::createPersonWithSoapPerson(const types_Person& message) {
    // The plain person must be the last choice, since its constructor accepts a message of either
    // derived kind and would drop the extra fields.
    if (dynamic_cast<const types_NaturalPerson*>(&message)) return std::make_shared<RNaturalPerson>(message);
    if (dynamic_cast<const types_JuristicPerson*>(&message)) return std::make_shared<RJuristicPerson>(message);
    return std::make_shared<RPerson>(message);
}

std::shared_ptr<RPerson> readOptionalPerson(ZDRReader& reader) {
    if (!reader.readBOOL()) return nullptr;
    auto person = RPersonFactory::createPersonWithReader(reader);
    // Returning null here would look the same as an absent person, although the reader would stand
    // in the middle of the record.
    if (!person) throwBrokenRecord("Unknown person type.");
    return person;
}

void writeOptionalPerson(ZDRWriter& writer, const std::shared_ptr<RPerson>& person) {
    // A null person is written as the flag alone, which readOptionalPerson turns back into null.
    if (writer.writeBOOL(person != nullptr)) person->writeToWriter(writer);
}
