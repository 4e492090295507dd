/*
 * Reads, builds and writes price records and works out the price that applies to the user. The
 * type byte selects the body, so the reader constructor, writeToWriter and the make functions must
 * agree on each type's fields and their order. A warehouse price holds further price records;
 * entries without their own share the default, and parallel bool vectors remember which those
 * were. The effective price follows the warehouse choice in RecordContext at each call, while the
 * derived flags stay cached until refresh().
 */
#include "model/RPrice.h"
#include <cstring>
#include "foundation/ZDRWriter.h"
#include "model/RArticle.h"
#include "platform/ClassRegistry.h"

namespace {
constexpr const char* kPriceFieldsClass = "CustomRPriceFields";
constexpr const char* kRebateFieldsClass = "CustomRRebatePriceFields";
// 2 bytes of limit followed by 4 bytes of price, without padding.
constexpr uint32_t kScaleStepBytes = 6;
}  // namespace

void CustomRRebatePriceFields::readFromReader(ZDRReader& reader) {
    // Drops an earlier comment first, so that reading a record without one into a used object
    // leaves none.
    comment_.reset();
    if (reader.readBOOL()) comment_ = readText1(reader);
}

void CustomRRebatePriceFields::writeToWriter(ZDRWriter& writer) const {
    if (writer.writeBOOL(comment_.has_value())) writeText1(writer, *comment_);
}

RPrice::RPrice(uint32_t price, uint8_t vat, uint32_t oldPrice) : vat_(vat), price_(price), oldPrice_(oldPrice) {}

RPrice::RPrice(ZDRReader& reader, int depth) {
    // Checked before any byte is read. The depth grows by one with each nested warehouse price, so
    // the input cannot drive the recursion further than the limit.
    if (depth > kMaxRecordNesting) throwBrokenRecord("Price records nested too deep.");
    type_ = reader.readByte();
    vat_ = reader.readByte();
    // The custom fields stand between the two header bytes and the body, for every type;
    // writeToWriter puts them in the same place.
    priceFields_ = readCustomRecordFields(kPriceFieldsClass, reader);
    switch (type_) {
        case kPlain:
        case kPromotion: price_ = reader.readUInt(); break;
        case kRebate:
            price_ = reader.readUInt();
            oldPrice_ = reader.readUInt();
            rebateFields_ = readCustomRecordFields(kRebateFieldsClass, reader);
            break;
        case kScale: {
            price_ = reader.readUInt();
            uint8_t steps = reader.readByte();
            // The steps stay raw until asked for; at most 255 x 6 bytes, bounded by the reader.
            if (steps > 0) {
                scaleBytes_ = ZDRData::allocate(steps * kScaleStepBytes);
                reader.readBytes(scaleBytes_.data(), scaleBytes_.size());
            }
            break;
        }
        case kWarehouse: {
            // The default comes first because later entries without their own price point to it.
            // With own flags 1, 0, 1 the list becomes first price, default, second price.
            defaultPrice_ = std::shared_ptr<const RPrice>(new RPrice(reader, depth + 1));
            if (reader.readBOOL()) defaultPerUnit_ = reader.readUInt();
            uint8_t n = reader.readByte();
            for (uint8_t i = 0; i < n; ++i) {
                bool own = reader.readBOOL();
                ownPrice_.push_back(own);
                warehousePrices_.push_back(own ? std::shared_ptr<const RPrice>(new RPrice(reader, depth + 1))
                                               : defaultPrice_);
            }
            uint8_t m = reader.readByte();
            for (uint8_t i = 0; i < m; ++i) {
                bool own = reader.readBOOL();
                ownPerUnit_.push_back(own);
                // Without a default per-unit value such an entry reads as 0; ownPerUnit_ still
                // records that the value was not its own.
                perUnit_.push_back(own ? reader.readUInt() : defaultPerUnit_.value_or(0));
            }
            break;
        }
        default: break;  // unknown types have no body: price 0
    }
}

// An old price is kept for a rebate only, since no other type writes one.
std::shared_ptr<RPrice> RPrice::makeTyped(uint8_t type, uint8_t vat, uint32_t price, uint32_t oldPrice) {
    auto p = std::shared_ptr<RPrice>(new RPrice(price, vat, type == kRebate ? oldPrice : 0));
    p->type_ = type;
    return p;
}

std::shared_ptr<RPrice> RPrice::makeRebate(uint8_t vat, uint32_t price, uint32_t oldPrice,
                                           std::optional<std::string> comment) {
    auto p = makeTyped(kRebate, vat, price, oldPrice);
    // Attached even without a comment, so that the writer still puts out the has-comment flag.
    p->rebateFields_ = std::make_shared<CustomRRebatePriceFields>(std::move(comment));
    return p;
}

std::shared_ptr<RPrice> RPrice::makeScale(uint8_t vat, uint32_t price, const std::vector<RScalePrice>& steps) {
    // The record stores the number of steps in one byte.
    if (steps.size() > 255) throw ZDRWriterException("More than 255 scale steps.");
    auto p = makeTyped(kScale, vat, price);
    if (steps.empty()) return p;
    p->scaleBytes_ = ZDRData::allocate(uint32_t(steps.size()) * kScaleStepBytes);
    uint8_t* out = p->scaleBytes_.data();
    for (const auto& s : steps) {
        uint16_t limit = s.limit();
        uint32_t value = s.price();
        // Copied bytewise because the price sits at offset 2 of a step, where a 32-bit access may
        // be misaligned. A second step starts at byte 6 and its price at byte 8. The steps keep
        // the caller's order; nothing sorts them.
        std::memcpy(out, &limit, 2);
        std::memcpy(out + 2, &value, 4);
        out += kScaleStepBytes;
    }
    return p;
}

std::shared_ptr<RPrice> RPrice::makeWarehouse(std::shared_ptr<const RPrice> defaultPrice,
                                              std::vector<std::shared_ptr<const RPrice>> prices,
                                              std::optional<uint32_t> defaultPerUnit,
                                              std::vector<std::optional<uint32_t>> perUnit) {
    if (!defaultPrice) throw platform::Exception(platform::kInvalidArgumentException, "A warehouse price needs a default");
    auto p = makeTyped(kWarehouse, 0, 0);
    p->defaultPrice_ = std::move(defaultPrice);
    p->defaultPerUnit_ = defaultPerUnit;
    for (auto& each : prices) {
        // The flag must be taken before the next line moves the pointer out and leaves it null.
        p->ownPrice_.push_back(each != nullptr);
        p->warehousePrices_.push_back(each ? std::move(each) : p->defaultPrice_);
    }
    for (auto& each : perUnit) {
        // A given value counts as own even if it equals the default. With default 5, the entries 7
        // and none give the values 7 and 5 and the flags true and false.
        p->ownPerUnit_.push_back(each.has_value());
        p->perUnit_.push_back(each.value_or(defaultPerUnit.value_or(0)));
    }
    return p;
}

void RPrice::writeToWriter(ZDRWriter& writer) const {
    writer.writeByte(type_);
    writer.writeByte(vat_);
    if (priceFields_) priceFields_->writeToWriter(writer);
    switch (type_) {
        case kPlain:
        case kPromotion: writer.writeUInt(price_); break;
        case kRebate:
            writer.writeUInt(price_);
            writer.writeUInt(oldPrice_);
            if (rebateFields_) rebateFields_->writeToWriter(writer);
            break;
        case kScale:
            writer.writeUInt(price_);
            // The count comes from the buffer size: 12 bytes are 2 steps. It fits a byte because
            // the reader and makeScale both stop at 255.
            writer.writeByte(uint8_t(scaleBytes_.size() / kScaleStepBytes));
            writer.writeBytes(scaleBytes_.data(), scaleBytes_.size());
            break;
        case kWarehouse:
            defaultPrice_->writeToWriter(writer);
            if (writer.writeBOOL(defaultPerUnit_.has_value())) writer.writeUInt(*defaultPerUnit_);
            writeCount8(writer, warehousePrices_.size());
            // An entry that uses the default is written as its flag alone, so the default record
            // is not repeated and reading restores the sharing.
            for (size_t i = 0; i < warehousePrices_.size(); ++i)
                if (writer.writeBOOL(ownPrice_[i])) warehousePrices_[i]->writeToWriter(writer);
            writeCount8(writer, perUnit_.size());
            for (size_t i = 0; i < perUnit_.size(); ++i)
                if (writer.writeBOOL(ownPerUnit_[i])) writer.writeUInt(perUnit_[i]);
            break;
        default: break;
    }
}

// An index past the list gives none, not the default price: the default stands in only for entries
// the record lists.
std::shared_ptr<const RPrice> RPrice::warehousePriceAtIndex(size_t index) const {
    return index < warehousePrices_.size() ? warehousePrices_[index] : nullptr;
}

// Past the list the answer is 0, which a caller cannot tell from a listed value of 0.
uint32_t RPrice::warehousePricesPerUnitAtIndex(size_t index) const {
    return index < perUnit_.size() ? perUnit_[index] : 0;
}

// The raw pointer stays valid as long as this record, which owns its entries. Just one level is
// resolved: an entry that is itself a warehouse price is returned as it is.
const RPrice* RPrice::totalPrice() const {
    if (!isWarehouse()) return this;
    return warehousePriceAtIndex(RecordContext::warehouseChoice().preferredWarehouseIndex).get();
}

// Needed after the user's warehouse changes, or a warehouse price keeps answering with the flags
// of the former one. Entries are not refreshed along with it.
void RPrice::refresh() const {
    platform::MutexLock lock(lazyMutex_);
    refreshRequired_ = true;
}

RPrice::Flags RPrice::flags() const {
    // The warehouse lookup calls out (the user's choice), so it runs outside the lock.
    {
        platform::MutexLock lock(lazyMutex_);
        if (!refreshRequired_) return flags_;
    }
    // All flags stay false when the preferred warehouse has no entry. Otherwise the entry answers
    // for itself: if it is a rebate, isRebate() is true here although this record's type is 4.
    Flags f;
    if (!isWarehouse()) {
        f = {type_ == kPromotion, type_ == kRebate, type_ == kScale};
    } else if (auto p = warehousePriceAtIndex(RecordContext::warehouseChoice().preferredWarehouseIndex)) {
        f = {p->isPromotion(), p->isRebate(), p->isScale()};
    }
    platform::MutexLock lock(lazyMutex_);
    flags_ = f;
    refreshRequired_ = false;
    return f;
}

bool RPrice::isPromotion() const { return flags().promotion; }
bool RPrice::isRebate() const { return flags().rebate; }
bool RPrice::isScale() const { return flags().scale; }

// The returned reference outlives the lock because the list, once made, is not replaced. A
// warehouse price has no steps of its own, even when isScale() is true; they are found on the
// entry from totalPrice().
const std::vector<RScalePrice>& RPrice::scalePrices() const {
    platform::MutexLock lock(lazyMutex_);
    if (!scalePrices_) {
        std::vector<RScalePrice> steps;
        // Two steps fill 12 bytes: the loop reads at 0 and 6 and ends at 12. An empty buffer gives
        // an empty list.
        for (uint32_t at = 0; at + kScaleStepBytes <= scaleBytes_.size(); at += kScaleStepBytes) {
            uint16_t limit;
            uint32_t value;
            std::memcpy(&limit, scaleBytes_.data() + at, 2);
            std::memcpy(&value, scaleBytes_.data() + at + 2, 4);
            steps.emplace_back(limit, value);
        }
        scalePrices_ = std::move(steps);
    }
    return *scalePrices_;
}

std::shared_ptr<const RPrice> RPrice::singlePrice() const {
    // A warehouse record holds no amount of its own (its price field is 0): its single price is that of the
    // user's warehouse entry, which follows the warehouse chosen, and none where it has no entry. A copy of
    // the record itself would show a priced article at 0.00.
    if (isWarehouse()) {
        auto entry = warehousePriceAtIndex(RecordContext::warehouseChoice().preferredWarehouseIndex);
        return entry ? entry->singlePrice() : nullptr;
    }
    platform::MutexLock lock(lazyMutex_);
    if (!singlePrice_) {
        // Takes the amounts but not the type. A rebate of 800 with old price 1000 becomes a plain
        // price that no longer reports isRebate(), yet its rebatePercent() is still 20.
        std::shared_ptr<RPrice> copy(new RPrice(price_, vat_, oldPrice_));
        // A kind this version cannot read holds no amount: its copy stays of that kind, missing as it is,
        // rather than a plain price of 0.
        if (type_ > kWarehouse) copy->type_ = type_;
        singlePrice_ = std::move(copy);
    }
    return singlePrice_;
}

bool RPrice::hasCustomPriceFieldsClass() { return hasCustomRecordFieldsClass(kPriceFieldsClass); }
bool RPrice::hasCustomRebatePriceFieldsClass() { return hasCustomRecordFieldsClass(kRebateFieldsClass); }

void RPrice::registerStandardFieldClasses() {
    auto& registry = platform::ClassRegistry::shared();
    // A class the application registered under this name takes precedence. The reader asks for
    // rebate fields by the same name, so registration belongs before the first rebate record is
    // read.
    if (!registry.hasClass(kRebateFieldsClass)) registry.add<CustomRRebatePriceFields>(kRebateFieldsClass);
}

std::shared_ptr<const RPrice> RPrice::totalPriceRecord() const {
    // Locking the weak pointer gives none for a record no shared pointer owns, where
    // shared_from_this() would throw.
    if (!isWarehouse()) return std::static_pointer_cast<const RPrice>(weak_from_this().lock());
    return warehousePriceAtIndex(RecordContext::warehouseChoice().preferredWarehouseIndex);
}

uint32_t RPrice::rebatePercent() const {
    const RPrice* total = totalPrice();
    // Also keeps the unsigned subtraction from wrapping and rules out a division by zero, as an
    // old price of 0 always returns here.
    if (!total || total->oldPrice() <= total->price()) return 0;
    // Widened because a difference above 42949672 times 100 no longer fits 32 bits. Old price 300
    // and price 200 give 10000 / 300, so 33.
    return uint32_t(uint64_t(total->oldPrice() - total->price()) * 100 / total->oldPrice());
}

platform::Value RPrice::valueForKey(std::string_view key) const {
    auto record = [](std::shared_ptr<const RPrice> price) {
        // Records are shared constant objects; the value only reads them.
        return price ? platform::Value(std::static_pointer_cast<platform::Object>(std::const_pointer_cast<RPrice>(price)))
                     : platform::Value();
    };
    if (key == "priceType") return type_;
    if (key == "vat") return vat_;
    // "price" and "oldPrice" answer this record's own fields, which are 0 for a warehouse price;
    // the amount that applies is reached through "totalPrice".
    if (key == "price") return price_;
    if (key == "oldPrice") return oldPrice_;
    if (key == "isPromotion") return isPromotion();
    if (key == "isRebate") return isRebate();
    if (key == "isScale") return isScale();
    if (key == "isWarehouse") return isWarehouse();
    if (key == "totalPrice" || key == "rebatePrice" || key == "salesPrice") return record(totalPriceRecord());
    if (key == "singlePrice") return record(singlePrice());
    if (key == "rebate") return rebatePercent();
    return platform::Object::valueForKey(key);
}
