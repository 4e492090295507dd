/*
 * Builds an address from defaults, from its stored record or from a service message, and turns it
 * back into a record or a message. The id is not part of the record: it serves as the key, and
 * setStoredKey puts it back once the record has been read. The record carries no field names, so
 * the reading constructor and writeToWriter must pass through the same parts in the same order.
 * Addressee, postal address and customer fields can each be null, so the methods test them before
 * use.
 */
#include "model/RAddress.h"
#include <utility>
#include <vector>
#include "foundation/ZDRBase64Util.h"
#include "model/UserRecordCoding.h"
#include "model/ZDRIdGenerator.h"
#include "platform/ClassRegistry.h"
#include "webservice/TypesSchema.h"

using webservice::types_Address;

namespace {
constexpr int32_t kAddressReadOnlyFlag = 1;  // types_Address_flags "READONLY"

// Gives a new object of the customer's class, or null when that class is not registered or its
// object is not a RecordFields. Callers must therefore accept null.
RecordFieldsPtr newCustomAddressFields() {
    auto& registry = platform::ClassRegistry::shared();
    if (!registry.hasClass(RAddress::kCustomFieldsClass)) return nullptr;
    return std::dynamic_pointer_cast<const RecordFields>(registry.create(RAddress::kCustomFieldsClass));
}
}  // namespace

RAddress::RAddress()
    : recordId_(ZDRIdGenerator::instance()->localIdFromData(usercoding::randomId4())), person_(std::make_shared<RJuristicPerson>()), postalAddress_(std::make_shared<RPostalAddress>()),
      addressFields_(newCustomAddressFields()) {}

// A false flag before the postal address means that no bytes follow for it and postalAddress_
// stays null. recordId_ is empty until setStoredKey is called.
RAddress::RAddress(ZDRReader& reader) {
    readOnly_ = reader.readBOOL();
    person_ = readOptionalPerson(reader);
    if (reader.readBOOL()) postalAddress_ = std::make_shared<RPostalAddress>(reader);
    addressFields_ = readCustomRecordFields(kCustomFieldsClass, reader);
}

RAddress::RAddress(const types_Address& message) {
    // A message without an id leaves recordId_ empty; no local id is made up here.
    if (message.id_()) recordId_ = usercoding::dataOf(*message.id_());
    // Other flag values are passed over, so soapAddress, which knows only the read-only flag, does
    // not send them back.
    for (int32_t flag : message.flags())
        if (flag == kAddressReadOnlyFlag) readOnly_ = true;
    if (message.postalAddress()) postalAddress_ = std::make_shared<RPostalAddress>(*message.postalAddress());
    if (message.person()) person_ = RPersonFactory::createPersonWithSoapPerson(*message.person());
    if (message.addressFields()) {
        auto& registry = platform::ClassRegistry::shared();
        if (auto fields = registry.hasClass(kCustomFieldsClass) ? registry.createAs<RAddressFields>(kCustomFieldsClass) : nullptr) {
            // The fields are filled while this function still holds the only pointer to them; once
            // in addressFields_ they are reached as constant and may be shared between copies.
            fields->readFromSoapAddressFields(*message.addressFields());
            addressFields_ = std::move(fields);
        }
    }
}

std::shared_ptr<RAddress> RAddress::addressFromSoapAddress(const types_Address& message) {
    return std::make_shared<RAddress>(message);
}

std::shared_ptr<RAddress> RAddress::copy() const {
    // The copy constructor copies only the pointers, so at this point both addresses share one
    // person and one postal address. The lines below replace them with separate objects, so that
    // editing the copy leaves the original alone.
    auto other = std::make_shared<RAddress>(*this);
    other->recordId_ = ZDRData::copyOf(recordId_.data(), recordId_.size());
    if (person_) other->person_ = person_->copy();
    if (postalAddress_) other->postalAddress_ = std::make_shared<RPostalAddress>(*postalAddress_);
    return other;  // customer fields are constant objects, shared
}

std::shared_ptr<types_Address> RAddress::soapAddress() const {
    auto message = std::make_shared<types_Address>();
    message->setId_(usercoding::bytesOf(recordId_));
    // The flag is added only when set; an address that may be edited is sent without it.
    if (readOnly_) message->addFlags(kAddressReadOnlyFlag);
    if (postalAddress_) message->setPostalAddress(postalAddress_->soapAddress());
    if (person_) message->setPerson(person_->soapPerson());
    if (auto fields = std::dynamic_pointer_cast<const RAddressFields>(addressFields_))
        message->setAddressFields(fields->soapAddressFields());
    return message;
}

// Checks the addressee first, then the postal address, and stops at the first text that is too
// long, so correcting one field may bring up the next on another call.
std::optional<std::string> RAddress::keyPathOfTextTooLongToStore() const {
    using Field = std::pair<const char*, const std::optional<std::string>*>;
    // An absent text fits. The size counts bytes, not characters: 255 bytes pass and 256 do not,
    // so 128 letters of two bytes each are already too long.
    auto tooLong = [](const std::optional<std::string>& text) { return text && text->size() > kMaxStoredTextBytes; };
    if (person_) {
        // The list holds pointers to optionals, so the name goes into a local optional, which must
        // live until the loop below has ended.
        const std::optional<std::string> name = person_->name;
        std::vector<Field> fields{{"person.name", &name}, {"person.phone", &person_->phone},
                                  {"person.eMail", &person_->eMail}, {"person.fax", &person_->fax}};
        // The casts add the texts that only one kind of addressee has; for any other kind the
        // common four are checked alone.
        if (const auto* natural = dynamic_cast<const RNaturalPerson*>(person_.get()))
            fields.insert(fields.end(), {{"person.prefix", &natural->prefix}, {"person.firstName", &natural->firstName},
                                         {"person.mobilePhone", &natural->mobilePhone}});
        if (const auto* company = dynamic_cast<const RJuristicPerson*>(person_.get()))
            fields.insert(fields.end(), {{"person.companyNameAttribute", &company->companyNameAttribute},
                                         {"person.department", &company->department}});
        for (const auto& [keyPath, text] : fields)
            if (tooLong(*text)) return std::string(keyPath);
    }
    if (postalAddress_) {
        const auto& postal = *postalAddress_;
        // Local optionals again, since the table points at them; the table must not outlive this
        // block.
        const std::optional<std::string> street = postal.street, zip = postal.zip, town = postal.town;
        const Field fields[] = {{"postalAddress.street", &street}, {"postalAddress.streetNumber", &postal.streetNumber},
                                {"postalAddress.poBox", &postal.poBox}, {"postalAddress.zip", &zip},
                                {"postalAddress.town", &town}, {"postalAddress.countryCode", &postal.countryCode}};
        for (const auto& [keyPath, text] : fields)
            if (tooLong(*text)) return std::string(keyPath);
    }
    return std::nullopt;
}

std::string RAddress::identifier() const { return ZDRBase64Util::encodeBase64WithBytes(recordId_.data(), recordId_.size()); }

bool RAddress::hasCustomAddressFieldsClass() { return hasCustomRecordFieldsClass(kCustomFieldsClass); }

std::string RAddress::description() const {
    return "<RAddress> id=" + identifier() + " readOnly=" + std::to_string(int(readOnly_)) +
           " person=" + (person_ ? person_->description() : "(null)") +
           ", postalAddress=" + (postalAddress_ ? postalAddress_->description() : "(null)") +
           " addressFields=" + (addressFields_ ? "<" + addressFields_->className() + ">" : std::string("(null)"));
}

void RAddress::setStoredKey(const ZDRIdentPtr& key) {
    // A null key, or one that is not a byte array, leaves the present id unchanged. The bytes are
    // copied, so the id does not depend on the key object.
    if (auto bytes = std::dynamic_pointer_cast<const ZDRIdentByteArray>(key))
        recordId_ = ZDRData::copyOf(bytes->data().data(), bytes->data().size());
}

void RAddress::writeToWriter(ZDRWriter& writer) const {
    writer.writeBOOL(readOnly_);
    writeOptionalPerson(writer, person_);
    // writeBOOL hands back the flag it wrote, so the postal address is used only when it is there.
    if (writer.writeBOOL(postalAddress_ != nullptr)) postalAddress_->writeToWriter(writer);
    // The reader expects the customer's fields whenever the class exists: an address made without them
    // writes a fresh set.
    if (addressFields_) addressFields_->writeToWriter(writer);
    else if (auto fresh = newCustomAddressFields()) fresh->writeToWriter(writer);
}
