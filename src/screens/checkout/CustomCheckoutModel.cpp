/*
 * Holds what the checkout's steps collect and what the shop replies, and lets form rows reach part
 * of it by key path. A row's edit arrives in setValueForKeyPath(), which stores it and announces
 * the change; valueForKey() reads it back, and keys that neither knows go to the base model.
 * Payment methods, buildings and consignments are not held here but asked of the host on each
 * call.
 */
#include "screens/checkout/CustomCheckoutModel.h"
#include "foundation/ZDRLocalization.h"
#include "model/Position.h"
#include "model/RPaymentMethod.h"
#include "model/RPostalAddress.h"
#include "model/UserRecordCoding.h"
#include "screens/checkout/CheckoutModelHost.h"
#include "platform/ThreadChecker.h"

std::vector<std::shared_ptr<webservice::types_OrderComment>> CustomCheckoutModel::orderCommentTemplates() const {
    auto reference = std::make_shared<webservice::types_OrderComment>();
    reference->setType(1);  // a one-line field
    reference->setName(ZDRLocalizedString("reference"));
    reference->setMaxLength(kReferenceMaxLength);
    return {reference};
}

// The model outlives a checkout, so a new member that belongs to one checkout needs its own line
// here, or its value turns up in the next.
void CustomCheckoutModel::clear() {
    CheckoutModel::clear();
    address_.reset();
    voucher_.reset();
    summary_.reset();
    firstSummary_.reset();
    acceptanceMessage_.reset();
    billRefusal_.reset();
    partDeliverySelected_ = false;
    deliveryDate_.reset();
    redeemRebatePoints_ = false;
    fullfillments_.clear();
    orderComments_.clear();
    adhocConsignment_.reset();
    buildingId_.reset();
    consignmentId_.reset();
    deliveryInformation_.clear();
    quantityDifferences_.clear();
}

std::vector<std::shared_ptr<const RConsignment>> CustomCheckoutModel::consignments() const { return host()->consignments(); }
std::vector<std::shared_ptr<const RBuilding>> CustomCheckoutModel::buildings() const { return host()->buildings(); }
std::vector<std::shared_ptr<RPaymentMethod>> CustomCheckoutModel::paymentMethods() const { return host()->paymentMethods(); }

void CustomCheckoutModel::deletePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) {
    SC_ASSERT_MAIN_THREAD();
    if (!method) return;
    auto selected = selectedPaymentMethodId();
    // The selected id is stored encoded and has to be decoded before it can be compared. The
    // selection is dropped before the host removes the method, so it does not point at a removed
    // one.
    if (selected && method->id_() == usercoding::dataOf(*selected)) setSelectedPaymentMethodId(std::nullopt);
    host()->deletePaymentMethod(method);
}

void CustomCheckoutModel::setSummary(std::shared_ptr<webservice::types_Summary> summary) {
    // Compares the pointers, not the contents, and must run before the move below empties the
    // argument. Setting the held summary again keeps the refusal; a new object ends it, even with
    // equal amounts.
    if (summary != summary_) billRefusal_.reset();
    summary_ = std::move(summary);
}

std::optional<std::string> CustomCheckoutModel::voucher() const {
    if (!voucher_ || voucher_->empty()) return std::nullopt;
    return voucher_;
}

void CustomCheckoutModel::updateWithSoapFullfillments(
    const std::vector<std::shared_ptr<webservice::CheckoutService_FullfillmentEntry>>& entries) {
    std::vector<std::shared_ptr<CheckoutFullfillment>> made;
    for (const auto& entry : entries) {
        // Null entries are dropped, but an entry without a position stays, with a null position
        // and its date: of three entries, one null and one without a position, two are kept.
        if (!entry) continue;
        std::shared_ptr<Position> position;
        if (entry->position()) position = Position::positionFromSoapPosition(*entry->position());
        made.push_back(std::make_shared<CheckoutFullfillment>(std::move(position), entry->date()));
    }
    fullfillments_ = std::move(made);
}

platform::Value CustomCheckoutModel::valueForKey(std::string_view key) const {
    // The row gets the code as stored, so an empty string stays one here, while voucher() reports
    // it as none.
    if (key == "voucher") return voucher_ ? platform::Value(*voucher_) : platform::Value();
    if (key == "summary") return summary_ ? platform::Value(std::static_pointer_cast<platform::Object>(summary_)) : platform::Value();
    if (key == "acceptanceMessage") return acceptanceMessage_ ? platform::Value(*acceptanceMessage_) : platform::Value();
    if (key == "partDeliverySelected") return partDeliverySelected_;
    if (key == "redeemRebatePoints") return redeemRebatePoints_;
    if (key == "deliveryDate") return deliveryDate_ ? platform::Value(*deliveryDate_) : platform::Value();
    return CheckoutModel::valueForKey(key);
}

// The branches for this class's own keys run on to the notification at the end; the last one
// returns, leaving other key paths wholly to the base model. A delivery date of any type but Date
// clears the date.
void CustomCheckoutModel::setValueForKeyPath(const platform::Value& value, std::string_view keyPath) {
    if (keyPath == "voucher") voucher_ = value.isNone() ? std::nullopt : std::optional<std::string>(value.toString());
    else if (keyPath == "partDeliverySelected") partDeliverySelected_ = value.toBool();
    else if (keyPath == "redeemRebatePoints") redeemRebatePoints_ = value.toBool();
    else if (keyPath == "deliveryDate")
        deliveryDate_ = value.type() == platform::Value::Type::Date ? std::optional<platform::Date>(value.date()) : std::nullopt;
    else return CheckoutModel::setValueForKeyPath(value, keyPath);
    didChangeValueForKeyPath(std::string(keyPath));
}
