/*
 * Decodes an article from its stored record, writes it back in the same layout and answers its
 * fields by key. The dynamic properties depend on a process-wide provider behind a mutex: the
 * record holds their values without names or types, so the provider in place at reading decides
 * how the bytes are taken. The search indexer builds no RArticle but walks the first six texts of
 * the raw bytes, and so relies on the same field order as the reading constructor and
 * writeToWriter.
 */
#include "model/RArticle.h"
#include "platform/Mutex.h"
#include "engine/search/ZDRSearchText.h"
#include "foundation/ZDRWriter.h"

namespace {
// A local static is built on first use, so the mutex is ready even if another static object's
// constructor asks for the provider.
platform::Mutex& configMutex() {
    static platform::Mutex m;
    return m;
}
// Returns the slot itself, not a copy: touch it only while holding configMutex, as
// setConfigProvider and config do. It is null until a provider is set.
std::shared_ptr<const RArticleConfig>& configSlot() {
    static std::shared_ptr<const RArticleConfig> provider;
    return provider;
}
constexpr const char* kArticleFieldsClass = "CustomRArticleFields";

// A cursor over stored bytes that never reads past their end.
struct ByteWalk {
    const uint8_t* p;
    uint32_t left;
    // Once false it stays false, and every later read fails too, so a walk cannot pick up again
    // after damage.
    bool ok = true;
    bool byte(uint8_t& out) {
        if (!ok || left < 1) return ok = false;
        out = *p++;
        --left;
        return true;
    }
    // Takes a length byte and then that many bytes. With the bytes 3, 'a', 'b' the length is read,
    // 2 bytes remain, and 2 < 3 fails. The start points into the record itself, with no
    // terminating zero, so it must be used together with the length.
    bool text(const char*& start, uint8_t& length) {
        if (!byte(length) || left < length) return ok = false;
        start = reinterpret_cast<const char*>(p);
        p += length;
        left -= length;
        return true;
    }
};

struct ArticleTexts {
    // Slots 0 to 3 are name, number, description and supplier; 4 is the GTIN and 5 the supplier
    // article number. The pointers are valid only as long as the record's bytes.
    const char* start[6] = {};
    uint8_t length[6] = {};
    // The first four texts have no flag in the record and so count as present from the start;
    // walkArticle sets the last two.
    bool present[6] = {true, true, true, true, false, false};
};

// Stops after the sixth text and ignores what follows. A change to the order or form of these
// texts in the record must be made here as well.
bool walkArticle(const ZDRData& data, ArticleTexts& t) {
    ByteWalk w{data.data(), data.size()};
    for (int i = 0; i < 4; ++i)
        if (!w.text(t.start[i], t.length[i])) return false;
    // An absent text takes up just its flag byte, with no length after it.
    for (int i = 4; i < 6; ++i) {
        uint8_t flag = 0;
        if (!w.byte(flag)) return false;
        t.present[i] = flag != 0;
        if (t.present[i] && !w.text(t.start[i], t.length[i])) return false;
    }
    return true;
}
}  // namespace

std::string readText1(ZDRReader& reader) { return reader.copy1BString().value_or(std::string()); }
std::string readText2(ZDRReader& reader) { return reader.copy2BString().value_or(std::string()); }

// An absent value takes only the flag; zero is a real value and differs from none.
std::optional<uint32_t> readOptionalUInt(ZDRReader& reader) {
    if (!reader.readBOOL()) return std::nullopt;
    return reader.readUInt();
}

void writeOptionalUInt(ZDRWriter& writer, std::optional<uint32_t> value) {
    if (writer.writeBOOL(value.has_value())) writer.writeUInt(*value);
}

void writeCount8(ZDRWriter& writer, size_t count) {
    if (count > 255) throw ZDRWriterException("Count " + std::to_string(count) + " does not fit a 1-byte count.");
    writer.writeByte(uint8_t(count));
}

void writeText1(ZDRWriter& writer, const std::string& text) {
    // The check has to come before the narrowing below: 256 as a uint8_t would be 0, and the text
    // would be stored as empty.
    if (text.size() > 255) throw ZDRWriterException(kZDRDataTooLong);
    writer.write1BString(text.data(), uint8_t(text.size()));
}

RArticle::RArticle(ZDRReader& reader) {
    name_ = readText1(reader);
    number_ = readText1(reader);
    description_ = readText1(reader);
    supplier_ = readText1(reader);
    if (reader.readBOOL()) gtin_ = readText1(reader);
    if (reader.readBOOL()) supplierArticleNumber_ = readText1(reader);
    unit_ = readText1(reader);
    iconId_ = readOptionalUInt(reader);
    maximumPerOrder_ = RUnsignedByteValue(reader);
    packagingId_ = readOptionalUInt(reader);
    quantityStep_ = RShortValue(reader);
    sortOrder_ = reader.readUInt();
    parentId_ = readOptionalUInt(reader);
    // The local pointer keeps this provider alive through the loop, even if another thread sets a
    // new one meanwhile. Without a provider no property bytes are read, so the provider must
    // describe the same properties as when the record was written.
    if (auto provider = config()) {
        for (const auto& [key, type] : provider->properties()) {
            // The C++ type read here selects the variant's alternative, and writeToWriter later
            // picks the stored form by it. A type outside 0 to 3 reads no bytes and adds no
            // property.
            switch (type) {
                case 0: properties_.emplace_back(key, reader.readBOOL()); break;
                case 1: properties_.emplace_back(key, reader.readFloat()); break;
                case 2: properties_.emplace_back(key, readText2(reader)); break;
                case 3: properties_.emplace_back(key, reader.readByte()); break;
                default: break;
            }
        }
    }
    // Comes last because the customer's fields follow the property values; a wrong property list
    // would make them start at the wrong byte.
    articleFields_ = readCustomRecordFields(kArticleFieldsClass, reader);
}

// Properties and customer fields are not part of Fields and stay empty, so the record of such an
// article ends after the parent id.
RArticle::RArticle(Fields f)
    : name_(std::move(f.name)), number_(std::move(f.number)), description_(std::move(f.description)),
      supplier_(std::move(f.supplier)), unit_(std::move(f.unit)), gtin_(std::move(f.gtin)),
      supplierArticleNumber_(std::move(f.supplierArticleNumber)), iconId_(f.iconId), packagingId_(f.packagingId),
      parentId_(f.parentId), maximumPerOrder_(std::move(f.maximumPerOrder)), quantityStep_(std::move(f.quantityStep)),
      sortOrder_(f.sortOrder) {}

void RArticle::writeToWriter(ZDRWriter& writer) const {
    writeText1(writer, name_);
    writeText1(writer, number_);
    writeText1(writer, description_);
    writeText1(writer, supplier_);
    if (writer.writeBOOL(gtin_.has_value())) writeText1(writer, *gtin_);
    if (writer.writeBOOL(supplierArticleNumber_.has_value())) writeText1(writer, *supplierArticleNumber_);
    writeText1(writer, unit_);
    writeOptionalUInt(writer, iconId_);
    maximumPerOrder_.writeToWriter(writer);
    writeOptionalUInt(writer, packagingId_);
    quantityStep_.writeToWriter(writer);
    writer.writeUInt(sortOrder_);
    writeOptionalUInt(writer, parentId_);
    // Values go out in the order they were read, using the article's own list; the provider is not
    // asked again.
    for (const auto& [key, value] : properties_) {
        std::visit(
            [&writer](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, bool>) writer.writeBOOL(v);
                else if constexpr (std::is_same_v<V, float>) writer.writeFloat(v);
                else if constexpr (std::is_same_v<V, std::string>) writer.write2BString(std::string_view(v));
                else writer.writeByte(v);
            },
            value);
    }
    if (articleFields_) articleFields_->writeToWriter(writer);
}

// The default warehouse is looked up on each call, so the result follows a change of that choice.
uint8_t RArticle::maximumPerOrder() const {
    return maximumPerOrder_.value(RecordContext::warehouseChoice().defaultWarehouseId);
}

uint16_t RArticle::quantityStep() const {
    return quantityStep_.value(RecordContext::warehouseChoice().defaultWarehouseId);
}

std::string RArticle::asText() const {
    std::string text = description_;
    for (const std::string* part : {&supplier_, &name_}) {
        // Empty parts are skipped together with their separator. Description "Milk", no supplier,
        // name "Fresh" and number "42" give "Milk, Fresh, 42."; with the number alone the result
        // is "42.".
        if (part->empty()) continue;
        if (!text.empty()) text += ", ";
        text += *part;
    }
    if (number_.empty()) return text;
    if (!text.empty()) text += ", ";
    return text + number_ + ".";
}

// Affects only articles read afterwards; those already built keep their properties.
void RArticle::setConfigProvider(std::shared_ptr<const RArticleConfig> provider) {
    platform::MutexLock lock(configMutex());
    configSlot() = std::move(provider);
}

// Hands out a shared pointer copied under the lock, so callers use the provider without holding
// the mutex.
std::shared_ptr<const RArticleConfig> RArticle::config() {
    platform::MutexLock lock(configMutex());
    return configSlot();
}

bool RArticle::hasCustomArticleFieldsClass() { return hasCustomRecordFieldsClass(kArticleFieldsClass); }

uint16_t RArticleSearchIndexer::searchStringLengthEstimateFromData(const ZDRData& data) const {
    ArticleTexts t;
    if (!walkArticle(data, t)) return 0;
    // Starts with the four separators after the fixed texts; a GTIN adds one more. Lengths 5, 3, 0
    // and 4 with a GTIN of 13 give 4 + 12 + 13 + 1 = 30. The largest sum, 4 + 6 * 255 + 1 = 1535,
    // fits the return type.
    uint32_t sum = 4;
    for (int i = 0; i < 6; ++i)
        if (t.present[i]) sum += t.length[i];
    if (t.present[4]) sum += 1;
    return uint16_t(sum);
}

uint16_t RArticleSearchIndexer::addSearchStringFromData(const ZDRData& data, uint8_t* buffer, uint32_t) const {
    ArticleTexts t;
    if (!walkArticle(data, t)) return 0;
    char* out = reinterpret_cast<char*>(buffer);
    uint32_t n = 0;
    for (int i = 0; i < 6; ++i) {
        if (!t.present[i]) continue;
        // Each normalized text is written directly behind the previous one, and n advances by the
        // length returned, which need not equal the stored length. No capacity is passed in, so
        // the caller must provide enough room.
        n += uint32_t(normalizeSearchText(t.start[i], t.length[i], out + n));
        // An empty text that is present still gets its separator, which keeps the first four
        // positions fixed; slot 5 is last and gets none.
        if (i < 5) out[n++] = '|';
    }
    return uint16_t(n);
}

namespace {
// An absent optional becomes a default-built Value, so it can be told apart from an empty text or
// a zero.
platform::Value optionalValue(const std::optional<std::string>& v) { return v ? platform::Value(*v) : platform::Value(); }
platform::Value optionalValue(std::optional<uint32_t> v) { return v ? platform::Value(*v) : platform::Value(); }
}  // namespace

platform::Value RArticle::valueForKey(std::string_view key) const {
    if (key == "name") return name_;
    if (key == "number") return number_;
    if (key == "description") return description_;
    if (key == "supplier") return supplier_;
    if (key == "unit") return unit_;
    if (key == "gtin") return optionalValue(gtin_);
    if (key == "supplierArticleNumber") return optionalValue(supplierArticleNumber_);
    if (key == "iconId") return optionalValue(iconId_);
    if (key == "packagingId") return optionalValue(packagingId_);
    if (key == "parentId") return optionalValue(parentId_);
    if (key == "sortOrder") return sortOrder_;
    if (key == "quantityStep") return quantityStep();
    if (key == "maximumPerOrder") return maximumPerOrder();
    if (key == "asText") return asText();
    if (key == "properties") {
        platform::Value::Dictionary properties;
        for (const auto& [name, value] : properties_)
            properties[name] = std::visit(
                [](const auto& v) -> platform::Value {
                    using V = std::decay_t<decltype(v)>;
                    // A byte property is handed out as an int; the other types pass through as
                    // they are.
                    if constexpr (std::is_same_v<V, uint8_t>) return int(v);
                    else return v;
                },
                value);
        return properties;
    }
    // Keys not handled above go to the base class.
    return platform::Object::valueForKey(key);
}

// Asks the provider set now, not the one in place when some article was read. The first entry with
// the name wins, and its type is returned even if it lies outside 0 to 3.
std::optional<int> RArticle::propertyType(const std::string& key) {
    auto provider = config();
    if (!provider) return std::nullopt;
    for (const auto& [name, type] : provider->properties())
        if (name == key) return type;
    return std::nullopt;
}
