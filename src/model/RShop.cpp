/*
 * Reads, writes and answers questions about the shop record and its parts, and the packaging
 * record. Each reading constructor takes fields in the order its writeToWriter emits them, so the
 * two must change together. The shop picks one of two layouts while reading and keeps the choice
 * in listForm_, which later decides both how it is written and how currency questions are
 * answered. The free functions near the end carry a user's currency from one shop record to
 * another by ISO code.
 */
#include "model/RShop.h"
#include "foundation/ZDRBase64Util.h"
#include "foundation/ZDRWriter.h"
#include "model/RArticle.h"

namespace {
// The count is one byte, so a list holds at most 255 items. The 8-bit counter is wide enough even
// then, because it stops on reaching 255 and never has to wrap.
template <class T, class Read>
std::vector<T> readList8(ZDRReader& reader, Read read) {
    uint8_t n = reader.readByte();
    std::vector<T> out;
    for (uint8_t i = 0; i < n; ++i) out.push_back(read(reader));
    return out;
}
std::optional<std::string> readOptionalShopText1(ZDRReader& reader) {
    if (!reader.readBOOL()) return std::nullopt;
    return readText1(reader);
}
void writeOptionalShopText1(ZDRWriter& writer, const std::optional<std::string>& text) {
    // Relies on writeBOOL returning the flag it wrote, so that the text follows only a true flag,
    // as readOptionalShopText1 expects.
    if (writer.writeBOOL(text.has_value())) writeText1(writer, *text);
}
std::string orNone(const std::optional<std::string>& s) { return s ? *s : "(null)"; }
}  // namespace

// Members are initialised in the order of their declaration, not of this list, so the declaration
// order in the class must stay the stored order: code, name, rate.
RCurrency::RCurrency(ZDRReader& reader)
    : iso_(readText1(reader)), name_(readOptionalShopText1(reader)), exchangeRate_(reader.readFloat()) {}

void RCurrency::writeToWriter(ZDRWriter& writer) const {
    writeText1(writer, iso_);
    writeOptionalShopText1(writer, name_);
    writer.writeFloat(exchangeRate_);
}

// As with RCurrency, id_ must stay declared before name_, because the reads happen in declaration
// order.
RWarehouse::RWarehouse(ZDRReader& reader) : id_(reader.copyData()), name_(readOptionalShopText1(reader)) {}

std::string RWarehouse::description() const {
    return "<RWarehouse> id_=" + ZDRBase64Util::encodeBase64WithBytes(id_.data(), id_.size()) + " name=" + orNone(name_);
}

void RWarehouse::writeToWriter(ZDRWriter& writer) const {
    writer.writeData(id_);
    writeOptionalShopText1(writer, name_);
}

RDeliveryState::RDeliveryState(ZDRReader& reader) : identifier_(reader.readUInt()) {
    if (reader.readBOOL()) date_ = reader.readDate();
    name_ = readOptionalShopText1(reader);
    number_ = reader.readByte();
}

void RDeliveryState::writeToWriter(ZDRWriter& writer) const {
    writer.writeUInt(identifier_);
    if (writer.writeBOOL(date_.has_value())) writer.writeDate(date_);
    writeOptionalShopText1(writer, name_);
    writer.writeByte(number_);
}

std::string RDeliveryState::description() const {
    return "<RDeliveryState: date=" + (date_ ? std::to_string(date_->seconds) : std::string("(null)")) +
           " name=" + orNone(name_) + " id=" + std::to_string(identifier_) + " number=" + std::to_string(number_) + ">";
}

// Version 10 still reads the single code and name, version 11 the list. The choice is kept in the
// record, so a later change of the context's version does not alter how this record is written.
RShop::RShop(ZDRReader& reader) : listForm_(RecordContext::syncProtocolVersion() > 10) {
    if (listForm_) {
        // Even a count of zero leaves currencies_ set to an empty list; it stays unset only in the
        // older form.
        currencies_ = readList8<RCurrency>(reader, [](ZDRReader& r) { return RCurrency(r); });
        findMainCurrency();
    } else {
        currencyCode_ = readText1(reader);
        currencyName_ = readOptionalShopText1(reader);
    }
    deliveryStates_ = readList8<RDeliveryState>(reader, [](ZDRReader& r) { return RDeliveryState(r); });
    departments_ = readList8<uint32_t>(reader, [](ZDRReader& r) { return r.readUInt(); });
    warehouses_ = readList8<RWarehouse>(reader, [](ZDRReader& r) { return RWarehouse(r); });
}

// A shop built this way keeps listForm_ at its default of true, so it is written with the currency
// list whatever the protocol version.
RShop::RShop(std::vector<RCurrency> currencies, std::vector<RDeliveryState> states, std::vector<uint32_t> departments,
             std::vector<RWarehouse> warehouses)
    : currencies_(std::move(currencies)), deliveryStates_(std::move(states)), departments_(std::move(departments)),
      warehouses_(std::move(warehouses)) {
    findMainCurrency();
}

// The main currency is the first one whose rate is exactly 1: rates 0.5, 1, 1 give index 1.
// Without such a rate the index stays 0, which is a valid position only in a non-empty list, so
// users of the index check for an empty list first. It must run again whenever currencies_ is
// filled.
void RShop::findMainCurrency() {
    mainCurrencyIndex_ = 0;
    if (!currencies_) return;
    for (size_t i = 0; i < currencies_->size(); ++i)
        if ((*currencies_)[i].exchangeRate() == 1.0f) {
            mainCurrencyIndex_ = i;
            return;
        }
}

// With rates 1, 4 and 0, index 1 gives the second currency, while index 2 (rate 0) and index 9
// (past the end) both give the first, the main one. The pointer leads into currencies_ and is
// valid no longer than the record.
const RCurrency* RShop::shownCurrency(uint32_t currencyIndex) const {
    if (!currencies_ || currencies_->empty()) return nullptr;
    // A place past the list's end converts no price (the prices stay in the main currency), so they are named
    // by the main currency too.
    if (currencyIndex >= currencies_->size()) return &(*currencies_)[mainCurrencyIndex_];
    const auto& chosen = (*currencies_)[currencyIndex];
    return chosen.convertsPrices() ? &chosen : &(*currencies_)[mainCurrencyIndex_];
}

std::string RShop::currency(uint32_t currencyIndex) const {
    // The older form has a single currency, so the index plays no part.
    if (!listForm_) return currencyName_ ? *currencyName_ : currencyCode_.value_or("");
    const RCurrency* shown = shownCurrency(currencyIndex);
    return shown ? shown->string() : std::string();
}

std::string RShop::currencyCode(uint32_t currencyIndex) const {
    if (!listForm_) return currencyCode_.value_or("");
    const RCurrency* shown = shownCurrency(currencyIndex);
    return shown ? shown->iso() : std::string();
}

const RCurrency* RShop::mainCurrency() const {
    if (!currencies_ || currencies_->empty()) return nullptr;
    return &(*currencies_)[mainCurrencyIndex_];
}

// The first listed department counts as the root, so the order of departments_ matters and must
// survive reading and writing.
std::optional<uint32_t> RShop::rootDepartment() const {
    if (departments_.empty()) return std::nullopt;
    return departments_.front();
}

ZDRIdentPtr RShop::rootDepartmentIdent() const {
    if (departments_.empty()) return nullptr;
    return ZDRIdent32::make(departments_.front());
}

// For a record in list form the currency and currencyName parts print "(null)", as those fields
// are filled only when the older form is read.
std::string RShop::description() const {
    std::string out = "<RShop> currency=" + orNone(currencyCode_) + " currencyName=" + orNone(currencyName_) +
                      " rootDepartment=" + (departments_.empty() ? "(null)" : std::to_string(departments_.front())) +
                      " currencies=" + std::to_string(currencies_ ? currencies_->size() : 0) +
                      " deliveryStates=" + std::to_string(deliveryStates_.size()) +
                      " departments=" + std::to_string(departments_.size()) +
                      " warehouses=" + std::to_string(warehouses_.size()) + " partList=(null)";
    return out;
}

void RShop::writeToWriter(ZDRWriter& writer) const {
    if (listForm_) {
        // The conditional yields a temporary, so the list is copied here; binding it to a const
        // reference keeps the copy alive until the end of the block.
        const auto& list = currencies_ ? *currencies_ : std::vector<RCurrency>{};
        writeCount8(writer, list.size());
        for (const auto& c : list) c.writeToWriter(writer);
    } else {
        writeText1(writer, currencyCode_.value_or(""));
        writeOptionalShopText1(writer, currencyName_);
    }
    writeCount8(writer, deliveryStates_.size());
    for (const auto& s : deliveryStates_) s.writeToWriter(writer);
    writeCount8(writer, departments_.size());
    for (uint32_t d : departments_) writer.writeUInt(d);
    writeCount8(writer, warehouses_.size());
    for (const auto& w : warehouses_) w.writeToWriter(writer);
}

namespace {
// If the old code was EUR and the new list is USD, EUR, the answer is index 1, unchanged. If the
// new list lacks EUR, it is the main currency's index, marked as changed. With duplicate codes the
// first one wins.
std::optional<CurrencyFollow> rshopFollowIso(const RShop& after, const std::string& iso) {
    const auto& now = after.currencies();
    if (!now || now->empty()) return std::nullopt;
    for (size_t i = 0; i < now->size(); ++i)
        if ((*now)[i].iso() == iso) return CurrencyFollow{uint32_t(i), false};
    return CurrencyFollow{uint32_t(after.mainCurrencyIndex()), true};
}
}  // namespace

std::optional<CurrencyFollow> followCurrency(const RShop& before, const RShop& after, uint32_t index) {
    const auto& old = before.currencies();
    // The old index is checked before it is used below, since a user's index may lie past the end
    // of the list.
    if (!old || index >= old->size()) return std::nullopt;
    // Only the code is compared, so a currency whose name or rate differs in the new record still
    // counts as the same one.
    return rshopFollowIso(after, (*old)[index].iso());
}

std::optional<CurrencyFollow> followCurrencyCode(const RShop& after, const std::string& iso) {
    // Without this test an empty code would normally match nothing and be reported as a change to
    // the main currency, though none had been chosen.
    if (iso.empty()) return std::nullopt;
    return rshopFollowIso(after, iso);
}

RPackaging::RPackaging(ZDRReader& reader) : name_(readText1(reader)), iconId_(readOptionalUInt(reader)) {}

void RPackaging::writeToWriter(ZDRWriter& writer) const {
    writeText1(writer, name_);
    writeOptionalUInt(writer, iconId_);
}
