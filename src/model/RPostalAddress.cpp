/*
 * Translates postal addresses, buildings and consignments between memory and their stored records,
 * and postal addresses also to and from the checkout message. Nothing in a record names its
 * fields, so each reader constructor and its writeToWriter must go through the same fields in the
 * same order with matching helpers. A field added to one side alone shifts whatever is read after
 * it.
 */
#include "model/RPostalAddress.h"
#include "model/UserRecordCoding.h"
#include "webservice/TypesSchema.h"

using webservice::types_PostalAddress;

namespace {
constexpr int32_t kUndeliverableFlag = 1;  // types_PostalAddress_flags "UNDELIVERABLE"

// Keeps "no value" apart from "empty value": only an absent byte vector becomes none.
// postalBytesOf does the same the other way.
std::optional<ZDRData> postalDataOf(const std::optional<std::vector<uint8_t>>& bytes) {
    if (!bytes) return std::nullopt;
    return usercoding::dataOf(*bytes);
}
std::optional<std::vector<uint8_t>> postalBytesOf(const std::optional<ZDRData>& data) {
    if (!data) return std::nullopt;
    return usercoding::bytesOf(*data);
}
}  // namespace

RPostalAddress::RPostalAddress() : postalAddressId(usercoding::randomId4()) {}

RPostalAddress::RPostalAddress(ZDRReader& reader) {
    unDeliverable = reader.readBOOL();
    street = usercoding::readText(reader);
    streetNumber = usercoding::readOptionalText(reader);
    poBox = usercoding::readOptionalText(reader);
    zip = usercoding::readText(reader);
    town = usercoding::readText(reader);
    countryCode = usercoding::readOptionalText(reader);
    warehouseId = usercoding::readOptionalData(reader);
    // No random id is drawn here, so a record stored without an id gives an address without one.
    postalAddressId = usercoding::readOptionalData(reader);
}

// Street, zip and town cannot be absent in this class, so a missing one becomes empty text, and
// soapAddress() then sends it as present but empty.
RPostalAddress::RPostalAddress(const types_PostalAddress& message)
    : street(message.street().value_or(std::string())), streetNumber(message.streetNumber()),
      poBox(message.postOfficeBox()), zip(message.zip().value_or(std::string())),
      town(message.town().value_or(std::string())), countryCode(message.countryCode()),
      warehouseId(postalDataOf(message.warehouseId())), postalAddressId(postalDataOf(message.postalAddressId())) {
    // Only the value 1 is kept, as a bool. From flags 1 and 7 the address becomes undeliverable,
    // and soapAddress() sends back just the 1.
    for (int32_t flag : message.flags())
        if (flag == kUndeliverableFlag) unDeliverable = true;
}

std::shared_ptr<types_PostalAddress> RPostalAddress::soapAddress() const {
    auto message = std::make_shared<types_PostalAddress>();
    message->setStreet(street);
    message->setStreetNumber(streetNumber);
    message->setPostOfficeBox(poBox);
    message->setZip(zip);
    message->setTown(town);
    message->setCountryCode(countryCode);
    message->setWarehouseId(postalBytesOf(warehouseId));
    message->setPostalAddressId(postalBytesOf(postalAddressId));
    if (unDeliverable) message->addFlags(kUndeliverableFlag);
    return message;
}

void RPostalAddress::writeToWriter(ZDRWriter& writer) const {
    writer.writeBOOL(unDeliverable);
    usercoding::writeText(writer, street);
    usercoding::writeOptionalText(writer, streetNumber);
    usercoding::writeOptionalText(writer, poBox);
    usercoding::writeText(writer, zip);
    usercoding::writeText(writer, town);
    usercoding::writeOptionalText(writer, countryCode);
    usercoding::writeOptionalData(writer, warehouseId);
    usercoding::writeOptionalData(writer, postalAddressId);
}

std::string RPostalAddress::description() const {
    return "<RPostalAddress> street=" + street + " streetNumber=" + usercoding::orNull(streetNumber) + " poBox=" + usercoding::orNull(poBox) +
           " zip=" + zip + " town=" + town + " countryCode=" + usercoding::orNull(countryCode) +
           " unDeliverable=" + std::to_string(int(unDeliverable)) + " warehouseId=" + usercoding::base64OrNull(warehouseId) +
           " postalAddressId=" + usercoding::base64OrNull(postalAddressId);
}

// Members are initialised in the order the class declares them, not in the order of this list. The
// declarations therefore fix the order in which the record is read; moving one in the header would
// break the format.
RBuilding::RBuilding(ZDRReader& reader)
    : id_(reader.copyData()), name_(usercoding::readText(reader)), deliveryAddressId_(usercoding::readOptionalData(reader)),
      consignment_(usercoding::readOptionalText(reader)) {}

void RBuilding::writeToWriter(ZDRWriter& writer) const {
    writer.writeData(id_);
    usercoding::writeText(writer, name_);
    usercoding::writeOptionalData(writer, deliveryAddressId_);
    usercoding::writeOptionalText(writer, consignment_);
}

// As with RBuilding, the declaration order of the members is the read order.
RConsignment::RConsignment(ZDRReader& reader)
    : id_(reader.copyData()), name_(usercoding::readText(reader)), deliveryAddressId_(usercoding::readOptionalData(reader)) {}

void RConsignment::writeToWriter(ZDRWriter& writer) const {
    writer.writeData(id_);
    usercoding::writeText(writer, name_);
    usercoding::writeOptionalData(writer, deliveryAddressId_);
}
