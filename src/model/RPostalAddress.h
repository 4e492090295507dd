#pragma once
#include <memory>
#include <optional>
#include <string>
#include "foundation/ZDRData.h"
#include "foundation/ZDRSerializable.h"

namespace webservice {
class types_PostalAddress;
}

// The postal part of an address: street, town, country, the warehouse that serves it and its own id. Stored
// inside the address record; converted to and from the checkout services' postal-address message. A plain
// value: copies are independent.
class RPostalAddress : public ZDRSerializable {
public:
    // A new postal address with a random 4-byte id.
    RPostalAddress();
    explicit RPostalAddress(ZDRReader& reader);
    // Takes the message's fields, its id included (no random id).
    explicit RPostalAddress(const webservice::types_PostalAddress& message);

    std::shared_ptr<webservice::types_PostalAddress> soapAddress() const;
    std::string description() const;
    void writeToWriter(ZDRWriter& writer) const override;

    std::string street;
    std::optional<std::string> streetNumber, poBox;
    std::string zip, town;
    std::optional<std::string> countryCode;
    bool unDeliverable = false;
    std::optional<ZDRData> warehouseId, postalAddressId;
};

// A delivery target of a trade customer: a building with an optional delivery address and consignment.
class RBuilding : public ZDRSerializable {
public:
    explicit RBuilding(ZDRReader& reader);
    RBuilding(ZDRData id, std::string name, std::optional<ZDRData> deliveryAddressId,
              std::optional<std::string> consignment)
        : id_(std::move(id)), name_(std::move(name)), deliveryAddressId_(std::move(deliveryAddressId)),
          consignment_(std::move(consignment)) {}
    const ZDRData& id() const { return id_; }
    const std::string& name() const { return name_; }
    const std::optional<ZDRData>& deliveryAddressId() const { return deliveryAddressId_; }
    const std::optional<std::string>& consignment() const { return consignment_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    ZDRData id_;
    std::string name_;
    std::optional<ZDRData> deliveryAddressId_;
    std::optional<std::string> consignment_;
};

// A consignment of a trade customer, with an optional delivery address.
class RConsignment : public ZDRSerializable {
public:
    explicit RConsignment(ZDRReader& reader);
    RConsignment(ZDRData id, std::string name, std::optional<ZDRData> deliveryAddressId)
        : id_(std::move(id)), name_(std::move(name)), deliveryAddressId_(std::move(deliveryAddressId)) {}
    const ZDRData& id() const { return id_; }
    const std::string& name() const { return name_; }
    const std::optional<ZDRData>& deliveryAddressId() const { return deliveryAddressId_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    ZDRData id_;
    std::string name_;
    std::optional<ZDRData> deliveryAddressId_;
};
