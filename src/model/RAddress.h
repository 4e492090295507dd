#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include "foundation/ZDRData.h"
#include "model/ModelRecord.h"
#include "model/RPerson.h"
#include "model/RPostalAddress.h"
#include "model/RecordContext.h"

namespace webservice {
class types_Address;
class types_AddressFields;
}

// The customer's fields of an address, when the application has a "CustomRAddressFields" class: their own
// record after the address's, and their form in the address message ("addressFields"). A customer class that
// is only a RecordFields is stored but not sent.
class RAddressFields : public RecordFields {
public:
    // Fills the fields from the message (a fresh object of the class, before it is shared).
    virtual void readFromSoapAddressFields(const webservice::types_AddressFields& message) = 0;
    virtual std::shared_ptr<webservice::types_AddressFields> soapAddressFields() const = 0;
};

// A delivery or invoice address of the user (resource 23, "ADDRESS", stored under its id bytes): a read-only
// flag, the addressee and the postal address, plus the customer's fields when the application has a
// "CustomRAddressFields" class. The checkout services send them; the application delegate keeps the list.
// Main thread; copy() is deep.
class RAddress : public ModelRecord {
public:
    static constexpr const char* kCustomFieldsClass = "CustomRAddressFields";

    // A new address: a local id (ZDRIdGenerator's form, over 4 random bytes: it tells an address made on this
    // device from the shop's), an empty company as addressee, a new postal address.
    RAddress();
    // The record; the id comes back with the key (setStoredKey).
    explicit RAddress(ZDRReader& reader);
    // Only what the message holds (no random id, no default addressee); its address fields through the
    // customer's class when it is an RAddressFields.
    explicit RAddress(const webservice::types_Address& message);
    static std::shared_ptr<RAddress> addressFromSoapAddress(const webservice::types_Address& message);

    std::shared_ptr<RAddress> copy() const;
    std::shared_ptr<webservice::types_Address> soapAddress() const;

    const ZDRData& id_() const { return recordId_; }
    void setId_(ZDRData id) { recordId_ = std::move(id); }
    // The id as Base64 text.
    std::string identifier() const;
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    const std::shared_ptr<RPerson>& person() const { return person_; }
    void setPerson(std::shared_ptr<RPerson> person) { person_ = std::move(person); }
    const std::shared_ptr<RPostalAddress>& postalAddress() const { return postalAddress_; }
    void setPostalAddress(std::shared_ptr<RPostalAddress> address) { postalAddress_ = std::move(address); }
    const RecordFieldsPtr& addressFields() const { return addressFields_; }
    void setAddressFields(RecordFieldsPtr fields) { addressFields_ = std::move(fields); }
    static bool hasCustomAddressFieldsClass();

    // The longest text, in UTF-8 bytes, that a stored address field holds whole: its length is one byte, and a
    // longer text would come back cut after the next read.
    static constexpr size_t kMaxStoredTextBytes = 255;
    // The key path ("person.name", "postalAddress.street", ...) of the first text of the addressee or the postal
    // address that the stored record cannot hold whole; none when every text fits.
    std::optional<std::string> keyPathOfTextTooLongToStore() const;

    std::string description() const;
    void setStoredKey(const ZDRIdentPtr& key) override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    ZDRData recordId_;
    bool readOnly_ = false;
    std::shared_ptr<RPerson> person_;
    std::shared_ptr<RPostalAddress> postalAddress_;
    RecordFieldsPtr addressFields_;
};
