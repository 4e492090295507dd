#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"
#include "model/ModelRecord.h"

namespace webservice {
class types_PaymentMethod;
class types_CreditCard;
}  // namespace webservice

class RCreditCard;

// A payment method the user may use (resource 24, "PAYMENTMETHOD", stored sealed under its id bytes): its
// name as the services' text ("VIS", "ECA", "DIN", "AMX", "MAESTRO", "EC", "PFC", "INVOICE", "EINVOICE",
// "PEF", "SPOT"), an info text and the id. Stored credit cards are the subclass RCreditCard. The record
// starts with a type byte: 0 a payment method, 1 a credit card. Main thread.
//
// The list operations take the list they pick from (the application delegate's payment methods).
class RPaymentMethod : public ModelRecord {
public:
    using List = std::vector<std::shared_ptr<RPaymentMethod>>;
    enum Type : uint8_t { kPaymentMethod = 0, kCreditCard = 1 };

    RPaymentMethod() = default;
    // A plain payment method record: the type byte must be 0 (a credit card cannot be read into this class;
    // paymentMethodWithReader reads both).
    explicit RPaymentMethod(ZDRReader& reader);
    RPaymentMethod(std::string name, std::optional<std::string> info, ZDRData id)
        : name_(std::move(name)), info_(std::move(info)), recordId_(std::move(id)) {}
    explicit RPaymentMethod(const webservice::types_PaymentMethod& message);
    // Reads the type byte and the record of that kind; none for another type byte.
    static std::shared_ptr<RPaymentMethod> paymentMethodWithReader(ZDRReader& reader);
    // A credit card for a credit-card message, else a plain payment method.
    static std::shared_ptr<RPaymentMethod> paymentMethodFromSoapPaymentMethod(const webservice::types_PaymentMethod& message);

    virtual uint8_t getPolymorphicId() const { return kPaymentMethod; }
    bool isCreditCard() const { return getPolymorphicId() == kCreditCard; }
    virtual std::shared_ptr<webservice::types_PaymentMethod> soapPaymentMethod() const;
    std::shared_ptr<webservice::types_PaymentMethod> zdrPaymentMethod() const { return soapPaymentMethod(); }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::optional<std::string>& info() const { return info_; }
    void setInfo(std::optional<std::string> info) { info_ = std::move(info); }
    const ZDRData& id_() const { return recordId_; }
    void setId_(ZDRData id) { recordId_ = std::move(id); }

    // The method whose id has the bytes of the selected id; the first such in list order; none when nothing
    // is selected or nothing matches.
    static std::shared_ptr<RPaymentMethod> selectedPaymentMethod(const List& methods, const std::optional<ZDRData>& selectedId);
    static std::shared_ptr<webservice::types_PaymentMethod> selectedSoapPaymentMethod(const List& methods,
                                                                                    const std::optional<ZDRData>& selectedId);
    // The plain methods named "INVOICE" or "EINVOICE", in list order.
    static List allowedPaymentMethods(const List& methods);

    virtual std::string description() const;
    void setStoredKey(const ZDRIdentPtr& key) override;
    // The type byte of the kind, then the fields.
    void writeToWriter(ZDRWriter& writer) const override;

protected:
    // The fields after the type byte.
    void readFields(ZDRReader& reader);
    void fillMessage(webservice::types_PaymentMethod& message) const;
    virtual void writeOwnFields(ZDRWriter& writer) const { (void)writer; }

private:
    struct FieldsOnly {};
    friend class RCreditCard;
    RPaymentMethod(FieldsOnly, ZDRReader& reader) { readFields(reader); }

    std::string name_;
    std::optional<std::string> info_;
    ZDRData recordId_;
};

// A stored credit card: the user's alias, expiry, holder, the masked number and the sub-type ("KMQ", the
// co-branded card, or "CUM"). The full card number is never held.
class RCreditCard : public RPaymentMethod {
public:
    RCreditCard() = default;
    // The fields after the type byte.
    RCreditCard(FieldsOnly, ZDRReader& reader);
    explicit RCreditCard(const webservice::types_CreditCard& message);

    uint8_t getPolymorphicId() const override { return kCreditCard; }
    std::shared_ptr<webservice::types_PaymentMethod> soapPaymentMethod() const override;
    std::shared_ptr<webservice::types_CreditCard> soapCreditCard() const;

    // The stored cards of the list, in list order.
    static List creditCards(const List& methods);
    // The plain methods of the card brands a new card may have ("VIS", "ECA", "DIN", "AMX"), in list order.
    static List allowedCreditCards(const List& methods);
    // The stored cards named "VIS", then "ECA", "AMX", "DIN"; others left out.
    static List creditCardsSortedByFrequencyOfUsage(const List& methods);
    // The stored cards: "ECA" of sub-type "KMQ"; "VIS"; "ECA" of neither sub-type (none included); "ECA" of
    // sub-type "CUM"; "DIN"; "AMX". Others left out.
    static List creditCardsSortedByKelmoOrder(const List& methods);

    std::string description() const override;

    std::optional<std::string> alias;
    int32_t expYear = 0;
    int32_t expMonth = 0;
    std::optional<std::string> cardHolder, maskedNumber, subType;

protected:
    void writeOwnFields(ZDRWriter& writer) const override;
};
