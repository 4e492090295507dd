#include "model/RPostalAddress.h"
#include "model/UserRecordCoding.h"
#include "webservice/TypesSchema.h"

using namespace usercoding;
using webservice::types_PostalAddress;

namespace {
constexpr int32_t kUndeliverable = 1;  // types_PostalAddress_flags "UNDELIVERABLE"

std::optional<ZDRData> dataOfOptional(const std::optional<std::vector<uint8_t>>& bytes) {
    if (!bytes) return std::nullopt;
    return dataOf(*bytes);
}
std::optional<std::vector<uint8_t>> bytesOfOptional(const std::optional<ZDRData>& data) {
    if (!data) return std::nullopt;
    return bytesOf(*data);
}
}  // namespace

RPostalAddress::RPostalAddress() : postalAddressId(randomId4()) {}

RPostalAddress::RPostalAddress(ZDRReader& reader) {
    unDeliverable = reader.readBOOL();
    street = readText(reader);
    streetNumber = readOptionalText(reader);
    poBox = readOptionalText(reader);
    zip = readText(reader);
    town = readText(reader);
    countryCode = readOptionalText(reader);
    warehouseId = readOptionalData(reader);
    postalAddressId = readOptionalData(reader);
}

RPostalAddress::RPostalAddress(const types_PostalAddress& message)
    : street(message.street().value_or(std::string())), streetNumber(message.streetNumber()),
      poBox(message.postOfficeBox()), zip(message.zip().value_or(std::string())),
      town(message.town().value_or(std::string())), countryCode(message.countryCode()),
      warehouseId(dataOfOptional(message.warehouseId())), postalAddressId(dataOfOptional(message.postalAddressId())) {
    for (int32_t flag : message.flags())
        if (flag == kUndeliverable) unDeliverable = true;
}

std::shared_ptr<types_PostalAddress> RPostalAddress::soapAddress() const {
    auto message = std::make_shared<types_PostalAddress>();
    message->setStreet(street);
    message->setStreetNumber(streetNumber);
    message->setPostOfficeBox(poBox);
    message->setZip(zip);
    message->setTown(town);
    message->setCountryCode(countryCode);
    message->setWarehouseId(bytesOfOptional(warehouseId));
    message->setPostalAddressId(bytesOfOptional(postalAddressId));
    if (unDeliverable) message->addFlags(kUndeliverable);
    return message;
}

void RPostalAddress::writeToWriter(ZDRWriter& writer) const {
    writer.writeBOOL(unDeliverable);
    writeText(writer, street);
    writeOptionalText(writer, streetNumber);
    writeOptionalText(writer, poBox);
    writeText(writer, zip);
    writeText(writer, town);
    writeOptionalText(writer, countryCode);
    writeOptionalData(writer, warehouseId);
    writeOptionalData(writer, postalAddressId);
}

std::string RPostalAddress::description() const {
    return "<RPostalAddress> street=" + street + " streetNumber=" + orNull(streetNumber) + " poBox=" + orNull(poBox) +
           " zip=" + zip + " town=" + town + " countryCode=" + orNull(countryCode) +
           " unDeliverable=" + std::to_string(int(unDeliverable)) + " warehouseId=" + base64OrNull(warehouseId) +
           " postalAddressId=" + base64OrNull(postalAddressId);
}

RBuilding::RBuilding(ZDRReader& reader)
    : id_(reader.copyData()), name_(readText(reader)), deliveryAddressId_(readOptionalData(reader)),
      consignment_(readOptionalText(reader)) {}

void RBuilding::writeToWriter(ZDRWriter& writer) const {
    writer.writeData(id_);
    writeText(writer, name_);
    writeOptionalData(writer, deliveryAddressId_);
    writeOptionalText(writer, consignment_);
}

RConsignment::RConsignment(ZDRReader& reader)
    : id_(reader.copyData()), name_(readText(reader)), deliveryAddressId_(readOptionalData(reader)) {}

void RConsignment::writeToWriter(ZDRWriter& writer) const {
    writer.writeData(id_);
    writeText(writer, name_);
    writeOptionalData(writer, deliveryAddressId_);
}
