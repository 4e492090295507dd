#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "screens/checkout/CheckoutFullfillment.h"
#include "foundation/ZDRData.h"
#include "screens/checkout/CheckoutModel.h"

class RBuilding;
class RConsignment;
class RPaymentMethod;

// The customer's checkout model: the checkout model with the values its step screens collect (voucher, part
// delivery, delivery date, order comments) and the replies they show (summary, fulfilment entries, acceptance
// message). Rows bind to it by key path: "voucher", "summary", "orderName", "partDeliverySelected",
// "redeemRebatePoints", "rebatePoints", "deliveryDate". The remark step offers one comment field, the reference
// (64 characters).
//
// Kept by the checkout processor for the life of the process; clear() (a checkout's end, a logout) forgets
// every value of the last checkout, so nothing of it reaches the next user. Main thread only.
class CustomCheckoutModel : public CheckoutModel {
public:
    static constexpr uint16_t kReferenceMaxLength = 64;

    using CheckoutModel::CheckoutModel;

    // The address being added (none), edited or deleted: set by the address list, replaced by the address form's
    // edited copy on save.
    const std::shared_ptr<RAddress>& address() const { return address_; }
    void setAddress(std::shared_ptr<RAddress> address) { address_ = std::move(address); }

    void setVoucher(std::optional<std::string> voucher) { voucher_ = std::move(voucher); }
    void setPartDeliverySelected(bool selected) { partDeliverySelected_ = selected; }
    void setDeliveryDate(std::optional<platform::Date> date) { deliveryDate_ = date; }
    int32_t dateButtons() const { return dateButtons_; }
    void setDateButtons(int32_t buttons) { dateButtons_ = buttons; }
    const std::shared_ptr<webservice::types_Summary>& summary() const { return summary_; }
    const std::shared_ptr<webservice::types_Summary>& firstSummary() const { return firstSummary_; }
    void setFirstSummary(std::shared_ptr<webservice::types_Summary> summary) { firstSummary_ = std::move(summary); }
    const std::optional<std::string>& acceptanceMessage() const { return acceptanceMessage_; }
    const std::vector<std::shared_ptr<CheckoutFullfillment>>& fullfillments() const { return fullfillments_; }
    void setFullfillments(std::vector<std::shared_ptr<CheckoutFullfillment>> entries) { fullfillments_ = std::move(entries); }
    void setOrderComments(std::vector<std::shared_ptr<webservice::types_OrderComment>> comments) {
        orderComments_ = std::move(comments);
    }
    bool redeemRebatePoints() const { return redeemRebatePoints_; }
    void setRedeemRebatePoints(bool redeem) { redeemRebatePoints_ = redeem; }
    bool hasQuantityDifference() const { return false; }

    // ---- A bill the shop refused an order for
    // The shop refused the order sent from the summary shown (a voucher it ended, a price it changed): that bill
    // is out of date and no order is sent from it; Send asks the shop for a new one first, which the user reads
    // before sending. `reason`: the shop's word, as the user was told it. Another summary from the shop makes the
    // bill current again, and so does the end of the checkout (clear()).
    void billWasRefused(std::string reason) { billRefusal_ = std::move(reason); }
    bool billIsOutOfDate() const { return billRefusal_.has_value(); }
    const std::optional<std::string>& billRefusal() const { return billRefusal_; }

    // ---- The late steps (consignment, linked delivery, payment, quantity differences)
    // The remote user's lists. What the consignment step stores is kept here for the order; the order messages
    // of the shop's services carry none of it.
    std::vector<std::shared_ptr<const RConsignment>> consignments() const;
    std::vector<std::shared_ptr<const RBuilding>> buildings() const;
    const std::optional<std::string>& adhocConsignment() const { return adhocConsignment_; }
    void setAdhocConsignment(std::optional<std::string> consignment) { adhocConsignment_ = std::move(consignment); }
    const std::optional<ZDRData>& buildingId() const { return buildingId_; }
    void setBuildingId(std::optional<ZDRData> id) { buildingId_ = std::move(id); }
    const std::optional<ZDRData>& consignmentId() const { return consignmentId_; }
    void setConsignmentId(std::optional<ZDRData> id) { consignmentId_ = std::move(id); }
    // The delivery dates the shop offers, each with the methods that deliver on it.
    const std::vector<std::shared_ptr<webservice::types_DeliveryInformation>>& deliveryInformation() const {
        return deliveryInformation_;
    }
    void setDeliveryInformation(std::vector<std::shared_ptr<webservice::types_DeliveryInformation>> records) {
        deliveryInformation_ = std::move(records);
    }
    // The stored payment methods, and the removal of one (a card) from the store; a removed method that was the
    // selected one is no longer selected.
    std::vector<std::shared_ptr<RPaymentMethod>> paymentMethods() const;
    void deletePaymentMethod(const std::shared_ptr<RPaymentMethod>& method);
    // The articles the shop cannot deliver in the ordered quantity, when a shop's flow has such a step.
    const std::vector<std::shared_ptr<webservice::types_QuantityDifference>>& quantityDifferences() const {
        return quantityDifferences_;
    }
    void setQuantityDifferences(std::vector<std::shared_ptr<webservice::types_QuantityDifference>> differences) {
        quantityDifferences_ = std::move(differences);
    }

    // A new reference field on every call: one line, no id, no text.
    std::vector<std::shared_ptr<webservice::types_OrderComment>> orderCommentTemplates() const override;

    void clear() override;

    // ---- CheckoutLoaderModel
    std::optional<platform::Date> deliveryDate() const override { return deliveryDate_; }
    std::vector<std::shared_ptr<webservice::types_OrderComment>> orderComments() const override { return orderComments_; }
    bool partDeliverySelected() const override { return partDeliverySelected_; }
    // An empty code is none.
    std::optional<std::string> voucher() const override;
    // Another summary than the one held ends a refusal of the bill.
    void setSummary(std::shared_ptr<webservice::types_Summary> summary) override;
    void updateWithSoapFullfillments(
        const std::vector<std::shared_ptr<webservice::CheckoutService_FullfillmentEntry>>& entries) override;
    void setAcceptanceMessage(std::optional<std::string> message) override { acceptanceMessage_ = std::move(message); }

    platform::Value valueForKey(std::string_view key) const override;
    void setValueForKeyPath(const platform::Value& value, std::string_view keyPath) override;

private:
    std::shared_ptr<RAddress> address_;
    std::optional<std::string> voucher_;
    std::shared_ptr<webservice::types_Summary> summary_, firstSummary_;
    std::optional<std::string> acceptanceMessage_;
    std::optional<std::string> billRefusal_;  // the shop's word on the order it refused for the summary held
    bool partDeliverySelected_ = false;
    std::optional<platform::Date> deliveryDate_;
    int32_t dateButtons_ = 3;
    bool redeemRebatePoints_ = false;
    std::vector<std::shared_ptr<CheckoutFullfillment>> fullfillments_;
    std::vector<std::shared_ptr<webservice::types_OrderComment>> orderComments_;
    std::optional<std::string> adhocConsignment_;
    std::optional<ZDRData> buildingId_, consignmentId_;
    std::vector<std::shared_ptr<webservice::types_DeliveryInformation>> deliveryInformation_;
    std::vector<std::shared_ptr<webservice::types_QuantityDifference>> quantityDifferences_;
};
