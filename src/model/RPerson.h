#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "foundation/ZDRSerializable.h"
#include "platform/Date.h"

namespace webservice {
class types_Person;
}

// A person of the user's side: the addressee of an address or the remote user himself. Three kinds by type
// byte: 0 a plain person, 1 a private person (RNaturalPerson), 2 a company (RJuristicPerson). Stored only
// inside the user and address records; converted to and from the checkout services' person messages.
// Persons belong to the main thread's user-side objects; copy() gives an independent copy.
class RPerson : public ZDRSerializable {
public:
    enum Type : uint8_t { kPerson = 0, kNaturalPerson = 1, kJuristicPerson = 2 };

    RPerson() = default;
    // The fields after the type byte (the factory reads that).
    explicit RPerson(ZDRReader& reader);
    explicit RPerson(const webservice::types_Person& message);

    virtual uint8_t getType() const { return kPerson; }
    virtual std::shared_ptr<RPerson> copy() const { return std::make_shared<RPerson>(*this); }
    // The message of the person's kind, with the four common fields filled.
    virtual std::shared_ptr<webservice::types_Person> soapPerson() const;
    virtual std::string description() const;
    // The type byte, then every field.
    void writeToWriter(ZDRWriter& writer) const override;

    std::string name;
    std::optional<std::string> phone, eMail, fax;

protected:
    virtual void writeOwnFields(ZDRWriter& writer) const { (void)writer; }
    void fillMessage(webservice::types_Person& message) const;
};

class RNaturalPerson : public RPerson {
public:
    RNaturalPerson() = default;
    explicit RNaturalPerson(ZDRReader& reader);
    explicit RNaturalPerson(const webservice::types_Person& message);

    uint8_t getType() const override { return kNaturalPerson; }
    std::shared_ptr<RPerson> copy() const override { return std::make_shared<RNaturalPerson>(*this); }
    std::shared_ptr<webservice::types_Person> soapPerson() const override;
    std::string description() const override;

    // The position of the prefix among "MS", "MR", "MRANDMS", "FAMILY" (0 to 3); 4 for any other prefix.
    int prefixIndex() const;
    // Salutation code of the services (1 "MS" ... 4 "FAMILY", else 0) to position (0 to 3, else 4), and back.
    static int prefixWithTypesPrefix(int32_t typesPrefix);
    static int32_t typesPrefixWithPrefix(int index);
    // The localised salutation of a position; the empty text for any other index.
    static std::string genderWithPrefix(int index);

    std::optional<std::string> prefix, firstName, mobilePhone;
    std::optional<platform::Date> dateOfBirth;

protected:
    void writeOwnFields(ZDRWriter& writer) const override;
};

class RJuristicPerson : public RPerson {
public:
    RJuristicPerson() = default;
    explicit RJuristicPerson(ZDRReader& reader);
    explicit RJuristicPerson(const webservice::types_Person& message);

    uint8_t getType() const override { return kJuristicPerson; }
    std::shared_ptr<RPerson> copy() const override { return std::make_shared<RJuristicPerson>(*this); }
    std::shared_ptr<webservice::types_Person> soapPerson() const override;
    std::string description() const override;

    std::optional<int64_t> vatNumber;
    std::optional<std::string> companyNameAttribute, department;

protected:
    void writeOwnFields(ZDRWriter& writer) const override;
};

class RPersonFactory {
public:
    // Reads the type byte and the person of that kind; none for another type byte (its fields are then not
    // read, so the caller cannot go on reading the record around it).
    static std::shared_ptr<RPerson> createPersonWithReader(ZDRReader& reader);
    // A private person from a natural-person message, a company from a juristic-person message, else a plain
    // person.
    static std::shared_ptr<RPerson> createPersonWithSoapPerson(const webservice::types_Person& message);
};

// Reads an optional person inside another record (flag, then the person): an unknown person type there
// leaves the rest of the record unreadable, so it is a broken record.
std::shared_ptr<RPerson> readOptionalPerson(ZDRReader& reader);
void writeOptionalPerson(ZDRWriter& writer, const std::shared_ptr<RPerson>& person);
