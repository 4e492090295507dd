#include "model/Order.h"
#include <algorithm>
#include <cmath>
#include <ctime>
#include "foundation/ZDRLocalization.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "platform/Base64.h"
#include "webservice/TypesSchema.h"

namespace {
// A shop dates its orders by the day ("2026-12-16"), which reads as that day's local midnight. Stored so, the
// order shows the day before once the device is in a zone further west (a journey, a changed setting). The
// day's local noon is the same day eleven hours either side, and formatDay sends the same day back. An
// instant with a time of day is kept; so is the date 0 (no date) and what earlier versions stored.
platform::Date dayKeptAcrossZones(platform::Date date) {
    if (date == platform::Date(0) || std::floor(date.seconds) != date.seconds) return date;
    const auto whole = std::time_t(date.seconds);
    std::tm local{};
    if (!localtime_r(&whole, &local) || local.tm_hour != 0 || local.tm_min != 0 || local.tm_sec != 0) return date;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const std::time_t noon = std::mktime(&local);
    return noon == std::time_t(-1) ? date : platform::Date(double(noon));
}

std::optional<std::string> readOptionalText(ZDRReader& reader) {
    if (!reader.readBOOL()) return std::nullopt;
    return reader.copy1BString().value_or(std::string());
}
std::optional<ZDRData> readOptionalData(ZDRReader& reader) {
    if (!reader.readBOOL()) return std::nullopt;
    return reader.copyData();
}
void writeOptionalText(ZDRWriter& writer, const std::optional<std::string>& text) {
    if (writer.writeBOOL(text.has_value())) writer.write1BString(std::string_view(*text));
}
void writeOptionalData(ZDRWriter& writer, const std::optional<ZDRData>& data) {
    if (writer.writeBOOL(data.has_value())) writer.writeData(*data);
}
std::optional<ZDRData> dataOf(const std::optional<platform::XmlData>& bytes) {
    if (!bytes) return std::nullopt;
    return ZDRData::copyOf(std::span<const uint8_t>(bytes->data(), bytes->size()));
}
std::optional<platform::XmlData> xmlDataOf(const std::optional<ZDRData>& data) {
    if (!data) return std::nullopt;
    return platform::XmlData(data->begin(), data->end());
}
std::string base64(const std::optional<ZDRData>& data) {
    return data ? platform::base64::encode(data->data(), data->size()) : std::string("(null)");
}

}  // namespace

// The record has no room to say whether a date was a day or an instant, so a whole second at local noon (how a
// day is read now) or midnight (how earlier versions kept it) counts as a day. An order the shop timed at exactly
// 12:00:00 or 00:00:00 loses its time of day where it is shown, which is less wrong than a time nobody entered
// beside every order dated by day.
bool Order::isDatedByDay(platform::Date date) {
    if (date == platform::Date(0) || std::floor(date.seconds) != date.seconds) return false;
    const auto whole = std::time_t(date.seconds);
    std::tm local{};
    if (!localtime_r(&whole, &local)) return false;
    return (local.tm_hour == 12 || local.tm_hour == 0) && local.tm_min == 0 && local.tm_sec == 0;
}

Order::Order() = default;

Order::Order(ZDRReader& reader) : PositionList(reader) {
    name_ = readOptionalText(reader);
    readTimestampFromReader(reader, true);
    state_ = reader.readByte();
    paymentMethodId_ = readOptionalData(reader);
    warehouseId_ = readOptionalData(reader);
    displayState_ = readOptionalText(reader);
}

Order::Order(const webservice::types_Order& soapOrder) : PositionList(positionsFromSoapPositions(soapOrder.position())) {
    orderId_ = dataOf(soapOrder.id_());
    name_ = soapOrder.name();
    // A message without a date gives the date 0, as the service's orders always carry one.
    setDate(dayKeptAcrossZones(soapOrder.date().value_or(platform::Date(0))));
    state_ = orderStateFromSoapOrderState(soapOrder.state());
    paymentMethodId_ = dataOf(soapOrder.paymentMethodId());
    warehouseId_ = dataOf(soapOrder.warehouseId());
    displayState_ = soapOrder.displayState();
}

Order::Order(std::optional<ZDRData> orderId, std::optional<std::string> name, std::vector<PositionPtr> positions,
             platform::Date date, int32_t state, std::optional<std::string> displayState)
    : PositionList(std::move(positions)),
      orderId_(std::move(orderId)),
      name_(std::move(name)),
      state_(state),
      displayState_(std::move(displayState)) {
    setDate(date);
}

void Order::writeToWriter(ZDRWriter& writer) const {
    if (state_ < 0 || state_ > 255) throw ZDRWriterException("An order state does not fit its byte.");
    for (const auto* id : {&paymentMethodId_, &warehouseId_})
        if (*id && (*id)->size() > 255) throw ZDRWriterException(kZDRDataTooLong);
    PositionList::writeToWriter(writer);
    writeOptionalText(writer, name_);
    writeTimestampToWriter(writer, true);
    writer.writeByte(uint8_t(state_));
    writeOptionalData(writer, paymentMethodId_);
    writeOptionalData(writer, warehouseId_);
    writeOptionalText(writer, displayState_);
}

namespace {
constexpr std::string_view kShopKeyMark("\0shp", 4);
constexpr size_t kShopKeyHead = kShopKeyMark.size() + 4;
}  // namespace

ZDRData Order::storedKey(const ZDRData& orderId, std::optional<uint32_t> shop) {
    if (!shop) return orderId;
    std::string key(kShopKeyMark);
    for (int shift = 24; shift >= 0; shift -= 8) key.push_back(char((*shop >> shift) & 0xFF));
    key.append(orderId.view());
    return ZDRData::copyOf(std::string_view(key));
}

std::optional<ZDRData> Order::storedKey() const {
    if (!orderId_) return std::nullopt;
    return storedKey(*orderId_, shopId_);
}

// A key that does not start with the mark and a whole shop id is a bare order id (an order id of that form
// cannot come from a shop: it would have been stored under a shop's key).
void Order::setStoredKey(const ZDRIdentPtr& key) {
    auto bytes = std::dynamic_pointer_cast<const ZDRIdentByteArray>(key);
    if (!bytes) return;
    const ZDRData& data = bytes->data();
    const std::string_view view = data.view();
    if (view.size() > kShopKeyHead && view.substr(0, kShopKeyMark.size()) == kShopKeyMark) {
        uint32_t shop = 0;
        for (size_t i = kShopKeyMark.size(); i < kShopKeyHead; ++i) shop = (shop << 8) | uint8_t(view[i]);
        shopId_ = shop;
        orderId_ = ZDRData::copyOf(view.substr(kShopKeyHead));
        return;
    }
    shopId_.reset();
    orderId_ = data;
}

int32_t Order::orderStateFromSoapOrderState(int32_t soapState) {
    switch (soapState) {
        case 1: return kStateCancelled;
        case 2: return kStateClosed;
        case 3: return kStatePending;
        default: return kStateUnknown;
    }
}

int32_t Order::soapOrderStateFromOrderState(int32_t state) {
    switch (state) {
        case kStateCancelled: return 1;
        case kStateClosed: return 2;
        case kStatePending: return 3;
        default: return 0;
    }
}

std::optional<std::string> Order::stringForState() const {
    switch (state_) {
        case kStateCancelled: return ZDRLocalizedString("order_state_cancelled");
        case kStateClosed: return ZDRLocalizedString("order_state_closed");
        case kStatePending: return ZDRLocalizedString("order_state_pending");
        default: return std::nullopt;
    }
}

std::string Order::description() const {
    return PositionList::description() + " name=" + name_.value_or("(null)") + " orderState=" + std::to_string(state_) +
           " displayState=" + displayState_.value_or("(null)") + " paymentMethodId=" + base64(paymentMethodId_) +
           " warehouseId=" + base64(warehouseId_) + " orderId=" + base64(orderId_);
}

std::shared_ptr<webservice::types_Order> Order::soapOrder() const {
    auto order = std::make_shared<webservice::types_Order>();
    order->setId_(xmlDataOf(orderId_));
    order->setName(name_);
    order->setDate(date());
    order->setState(soapOrderStateFromOrderState(state_));
    order->setPaymentMethodId(xmlDataOf(paymentMethodId_));
    order->setWarehouseId(xmlDataOf(warehouseId_));
    order->setDisplayState(displayState_);
    for (const auto& position : positions_) {
        if (!position) continue;
        std::shared_ptr<webservice::types_Position> soap;
        try {
            soap = position->soapPosition();
        } catch (const platform::Exception&) {
            continue;  // a kind without a SOAP form
        }
        order->addPosition(std::move(soap));
    }
    return order;
}

void Order::applyQuantityDifferences(const std::vector<std::shared_ptr<webservice::types_QuantityDifference>>& differences,
                                     webservice::types_Order& soapOrder) {
    std::vector<const webservice::types_Position*> removed;
    for (const auto& difference : differences) {
        if (!difference) continue;
        for (const auto& position : soapOrder.position()) {
            auto* article = dynamic_cast<webservice::types_ArticlePosition*>(position.get());
            if (!article || article->articleId() != difference->articleId()) continue;
            int32_t willDeliver = difference->willDeliver().value_or(0);
            if (willDeliver < 1) removed.push_back(article);
            else article->setQuantity(willDeliver);
        }
    }
    auto& list = soapOrder.position();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& p) { return std::find(removed.begin(), removed.end(), p.get()) != removed.end(); }),
               list.end());
}
