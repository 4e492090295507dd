#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"
#include "model/PositionList.h"

namespace webservice {
class types_Order;
class types_QuantityDifference;
}  // namespace webservice

// A placed order as the device keeps it: its positions with the order's name, date, state, payment method,
// warehouse and the shop's text for its state. Orders come from the checkout service as SOAP orders and are
// stored as records of the order resource (22), keyed by the shop that took the order and the order id (see
// storedKey), neither of which is part of the record: the resource access gives the key back after a load
// (setStoredKey) and lists orders newest first. Two shops may number their orders alike, so an order kept under
// its bare id (as earlier versions kept every order) names no shop.
//
// Record: the position list, a BOOL and the name (1-byte length), a BOOL (always YES when written) and the
// i64 milliseconds of the date, the state byte, then BOOL-flagged payment method id, warehouse id (u8 length
// and bytes) and display state (1-byte length). Ids longer than 255 bytes cannot be kept: writing such an
// order is refused with ZDRWriterException (so its store fails with an error), never cut. A damaged record
// raises ZDRReaderException.
//
// Used on one thread at a time.
class Order : public PositionList {
public:
    static constexpr int32_t kStateCancelled = 0;
    static constexpr int32_t kStateClosed = 1;
    static constexpr int32_t kStatePending = 2;
    static constexpr int32_t kStateUnknown = 99;

    Order();
    explicit Order(ZDRReader& reader);
    // Its article positions in order, id, name, date, state (mapped), payment method, warehouse and display
    // state from the message.
    explicit Order(const webservice::types_Order& soapOrder);
    // An order from its parts (the position objects are kept; no payment method or warehouse).
    Order(std::optional<ZDRData> orderId, std::optional<std::string> name, std::vector<PositionPtr> positions,
          platform::Date date, int32_t state, std::optional<std::string> displayState);

    void writeToWriter(ZDRWriter& writer) const override;
    void setStoredKey(const ZDRIdentPtr& key) override;

    // SOAP state 1 cancelled, 2 closed, 3 pending to 0, 1, 2; anything else 99; and back (other states 0).
    static int32_t orderStateFromSoapOrderState(int32_t soapState);
    static int32_t soapOrderStateFromOrderState(int32_t state);
    // The localised "order_state_cancelled", "order_state_closed" or "order_state_pending"; none otherwise.
    std::optional<std::string> stringForState() const;

    const std::optional<ZDRData>& orderId() const { return orderId_; }
    void setOrderId(std::optional<ZDRData> id) { orderId_ = std::move(id); }
    // The shop that took the order; none for an order kept under its bare id.
    const std::optional<uint32_t>& shopId() const { return shopId_; }
    void setShopId(std::optional<uint32_t> shop) { shopId_ = shop; }
    // The key of an order of `shop`: "\0shp", the shop id as 4 bytes big-endian, then the order id's bytes; the
    // bare order id without a shop.
    static ZDRData storedKey(const ZDRData& orderId, std::optional<uint32_t> shop);
    // This order's key (none without an order id).
    std::optional<ZDRData> storedKey() const;
    const std::optional<std::string>& name() const { return name_; }
    int32_t state() const { return state_; }
    const std::optional<ZDRData>& paymentMethodId() const { return paymentMethodId_; }
    const std::optional<ZDRData>& warehouseId() const { return warehouseId_; }
    const std::optional<std::string>& displayState() const { return displayState_; }

    std::string description() const override;

    // The order as a message: id, name, date, SOAP state, payment method, warehouse, display state and the
    // SOAP form of every position that has one.
    std::shared_ptr<webservice::types_Order> soapOrder() const;
    // For each difference and each article position of the order with the difference's article id bytes:
    // fewer than 1 to deliver removes the position, otherwise its quantity becomes what will be delivered.
    static void applyQuantityDifferences(const std::vector<std::shared_ptr<webservice::types_QuantityDifference>>& differences,
                                         webservice::types_Order& soapOrder);

    // True for a date kept for a day without a time: a whole second at local noon (as an order dated by its day
    // is read) or local midnight (as earlier versions kept it). Never for the date 0.
    static bool isDatedByDay(platform::Date date);

private:
    std::optional<ZDRData> orderId_;
    std::optional<uint32_t> shopId_;
    std::optional<std::string> name_;
    int32_t state_ = kStateCancelled;
    std::optional<ZDRData> paymentMethodId_, warehouseId_;
    std::optional<std::string> displayState_;
};

using OrderPtr = std::shared_ptr<Order>;
