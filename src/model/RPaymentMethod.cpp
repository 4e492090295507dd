/*
 * Converts payment methods between stored records, objects in memory and service messages, and
 * picks or orders them for lists. When reading, paymentMethodWithReader takes the type byte and
 * builds the matching class, whose constructor reads the common fields before the card fields.
 * writeToWriter gives the same sequence, with writeOwnFields adding the card part. The id is not
 * among the written fields; setStoredKey puts it back from the key.
 */
#include "model/RPaymentMethod.h"
#include <algorithm>
#include <functional>
#include "foundation/ZDRBase64Util.h"
#include "model/RecordContext.h"
#include "model/UserRecordCoding.h"
#include "webservice/TypesSchema.h"

using webservice::types_CreditCard;
using webservice::types_PaymentMethod;

namespace {
// Compares the whole name, case included.
bool paymentMethodNamed(const RPaymentMethod& m, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return m.name() == n; });
}
}  // namespace

// ---- RPaymentMethod

RPaymentMethod::RPaymentMethod(ZDRReader& reader) {
    // This constructor takes the type byte itself, so it must get a reader that still stands on
    // that byte; paymentMethodWithReader, which has already taken it, uses the FieldsOnly
    // constructors instead.
    if (reader.readByte() != kPaymentMethod) throwBrokenRecord("Not a plain payment method.");
    readFields(reader);
}

RPaymentMethod::RPaymentMethod(const types_PaymentMethod& message)
    : name_(webservice::types_PaymentMethod_nameToString(message.name())), info_(message.info()) {
    // A message without an id leaves recordId_ as default-constructed.
    if (message.id_()) recordId_ = usercoding::dataOf(*message.id_());
}

std::shared_ptr<RPaymentMethod> RPaymentMethod::paymentMethodWithReader(ZDRReader& reader) {
    switch (reader.readByte()) {
        // Plain new, because this FieldsOnly constructor is private and make_shared could not call
        // it.
        case kPaymentMethod: return std::shared_ptr<RPaymentMethod>(new RPaymentMethod(FieldsOnly{}, reader));
        case kCreditCard: return std::make_shared<RCreditCard>(FieldsOnly{}, reader);
        default: return nullptr;
    }
}

std::shared_ptr<RPaymentMethod> RPaymentMethod::paymentMethodFromSoapPaymentMethod(const types_PaymentMethod& message) {
    // The card type is tested first: a card message is also a types_PaymentMethod, so the general
    // constructor would accept it and drop the card fields.
    if (auto* card = dynamic_cast<const types_CreditCard*>(&message)) return std::make_shared<RCreditCard>(*card);
    return std::make_shared<RPaymentMethod>(message);
}

void RPaymentMethod::readFields(ZDRReader& reader) {
    name_ = usercoding::readText(reader);
    info_ = usercoding::readOptionalText(reader);
}

void RPaymentMethod::fillMessage(types_PaymentMethod& message) const {
    message.setName(webservice::types_PaymentMethod_nameFromString(name_));
    message.setInfo(info_);
    // Unlike the stored record, the message does carry the id.
    message.setId_(usercoding::bytesOf(recordId_));
}

std::shared_ptr<types_PaymentMethod> RPaymentMethod::soapPaymentMethod() const {
    auto message = std::make_shared<types_PaymentMethod>();
    fillMessage(*message);
    return message;
}

std::shared_ptr<RPaymentMethod> RPaymentMethod::selectedPaymentMethod(const List& methods,
                                                                      const std::optional<ZDRData>& selectedId) {
    if (!selectedId) return nullptr;
    // Null entries in the list are skipped, here and in the other list operations.
    for (const auto& m : methods)
        if (m && m->id_() == *selectedId) return m;
    return nullptr;
}

std::shared_ptr<types_PaymentMethod> RPaymentMethod::selectedSoapPaymentMethod(const List& methods,
                                                                               const std::optional<ZDRData>& selectedId) {
    auto selected = selectedPaymentMethod(methods, selectedId);
    // soapPaymentMethod is virtual, so a selected card yields a full credit card message and not
    // just the common fields.
    return selected ? selected->soapPaymentMethod() : nullptr;
}

RPaymentMethod::List RPaymentMethod::allowedPaymentMethods(const List& methods) {
    List out;
    for (const auto& m : methods)
        if (m && !m->isCreditCard() && paymentMethodNamed(*m, {"INVOICE", "EINVOICE"})) out.push_back(m);
    return out;
}

std::string RPaymentMethod::description() const {
    return "<" + std::string(isCreditCard() ? "RCreditCard" : "RPaymentMethod") + "> name=" + name_ +
           " info=" + usercoding::orNull(info_) + " id=" + ZDRBase64Util::encodeBase64WithBytes(recordId_.data(), recordId_.size());
}

void RPaymentMethod::setStoredKey(const ZDRIdentPtr& key) {
    // Only a byte array key carries an id; a key of another kind leaves recordId_ unchanged.
    if (auto bytes = std::dynamic_pointer_cast<const ZDRIdentByteArray>(key))
        recordId_ = ZDRData::copyOf(bytes->data().data(), bytes->data().size());
}

void RPaymentMethod::writeToWriter(ZDRWriter& writer) const {
    // The virtual call gives 0 or 1, which tells paymentMethodWithReader whether card fields
    // follow the common ones.
    writer.writeByte(getPolymorphicId());
    usercoding::writeText(writer, name_);
    usercoding::writeOptionalText(writer, info_);
    writeOwnFields(writer);
}

// ---- RCreditCard

RCreditCard::RCreditCard(FieldsOnly tag, ZDRReader& reader) : RPaymentMethod(tag, reader) {
    // The base constructor has already read name and info. From here the order must match
    // writeOwnFields, since no field is tagged and a swap would shift the rest of the record.
    alias = usercoding::readOptionalText(reader);
    expYear = reader.readInt();
    expMonth = reader.readInt();
    cardHolder = usercoding::readOptionalText(reader);
    maskedNumber = usercoding::readOptionalText(reader);
    subType = usercoding::readOptionalText(reader);
}

// An expiry year or month absent from the message is held as 0, so 0 stands for unknown in these
// two fields.
RCreditCard::RCreditCard(const types_CreditCard& message)
    : RPaymentMethod(message), alias(message.alias()), expYear(message.expYear().value_or(0)),
      expMonth(message.expMonth().value_or(0)), cardHolder(message.cardHolder()), maskedNumber(message.maskedNumber()),
      subType(webservice::types_CreditCard_subTypeToString(message.subType())) {}

void RCreditCard::writeOwnFields(ZDRWriter& writer) const {
    usercoding::writeOptionalText(writer, alias);
    writer.writeInt(expYear);
    writer.writeInt(expMonth);
    usercoding::writeOptionalText(writer, cardHolder);
    usercoding::writeOptionalText(writer, maskedNumber);
    usercoding::writeOptionalText(writer, subType);
}

std::shared_ptr<types_CreditCard> RCreditCard::soapCreditCard() const {
    auto message = std::make_shared<types_CreditCard>();
    fillMessage(*message);
    message->setAlias(alias);
    message->setExpYear(expYear);
    message->setExpMonth(expMonth);
    message->setCardHolder(cardHolder);
    message->setMaskedNumber(maskedNumber);
    message->setSubType(webservice::types_CreditCard_subTypeFromString(subType.value_or(std::string())));
    return message;
}

std::shared_ptr<types_PaymentMethod> RCreditCard::soapPaymentMethod() const { return soapCreditCard(); }

RPaymentMethod::List RCreditCard::creditCards(const List& methods) {
    List out;
    for (const auto& m : methods)
        if (m && m->isCreditCard()) out.push_back(m);
    return out;
}

RPaymentMethod::List RCreditCard::allowedCreditCards(const List& methods) {
    List out;
    for (const auto& m : methods)
        if (m && !m->isCreditCard() && paymentMethodNamed(*m, {"VIS", "ECA", "DIN", "AMX"})) out.push_back(m);
    return out;
}

namespace {
using CardFilter = std::function<bool(const RCreditCard&)>;
// The outer loop runs over the groups, so group order comes first and list order only decides
// within a group. With groups VIS, ECA and a list of ECA, VIS a, VIS b the result is VIS a, VIS b,
// ECA. A card matching two groups would appear twice, so callers must pass groups that do not
// overlap. The cast drops plain methods and null entries.
RPaymentMethod::List cardsInGroups(const RPaymentMethod::List& methods, const std::vector<CardFilter>& groups) {
    RPaymentMethod::List out;
    for (const auto& group : groups)
        for (const auto& m : methods)
            if (auto card = std::dynamic_pointer_cast<RCreditCard>(m); card && group(*card)) out.push_back(m);
    return out;
}
// The filter keeps only the pointer, so the name must outlive it; the callers pass string
// literals.
CardFilter cardNamed(const char* name) {
    return [name](const RCreditCard& c) { return c.name() == name; };
}
}  // namespace

RPaymentMethod::List RCreditCard::creditCardsSortedByFrequencyOfUsage(const List& methods) {
    return cardsInGroups(methods, {cardNamed("VIS"), cardNamed("ECA"), cardNamed("AMX"), cardNamed("DIN")});
}

RPaymentMethod::List RCreditCard::creditCardsSortedByKelmoOrder(const List& methods) {
    // With a sub-type the filter takes just the ECA cards of that sub-type; without one it takes
    // the ECA cards that are neither KMQ nor CUM. An absent subType compares unequal to both
    // texts, so such a card falls into the second case. The three ECA groups therefore never share
    // a card.
    auto ecaOf = [](std::optional<const char*> sub) -> CardFilter {
        return [sub](const RCreditCard& c) {
            if (c.name() != "ECA") return false;
            if (sub) return c.subType == std::string(*sub);
            return c.subType != std::string("KMQ") && c.subType != std::string("CUM");
        };
    };
    return cardsInGroups(methods, {ecaOf("KMQ"), cardNamed("VIS"), ecaOf(std::nullopt), ecaOf("CUM"), cardNamed("DIN"),
                                  cardNamed("AMX")});
}

std::string RCreditCard::description() const {
    // The masked number only: the full number is never held.
    return RPaymentMethod::description() + " alias=" + usercoding::orNull(alias) + " expYear=" + std::to_string(expYear) +
           " expMonth=" + std::to_string(expMonth) + " cardHolder=" + usercoding::orNull(cardHolder) +
           " maskedNumber=" + usercoding::orNull(maskedNumber) + " subType=" + usercoding::orNull(subType);
}
