#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include "foundation/ZDRData.h"
#include "foundation/ZDRReader.h"
#include "platform/Object.h"

class RShop;
class ZDRWriter;

// What the catalogue records read of the running application: the sync protocol version that gates some
// fields, the remote user's warehouse choice (articles follow the default warehouse, departments and
// warehouse prices the preferred one), the current shop record and the format a stored remote user is read
// in (records are made by the engine's readers, which hand them nothing). The shell sets the hooks once at start;
// without them a record answers as for a user without warehouse and a shop without delivery states.
class RecordContext {
public:
    struct WarehouseChoice {
        ZDRData defaultWarehouseId;
        ZDRData preferredWarehouseId;
        uint32_t preferredWarehouseIndex = 0;
    };

    static uint32_t syncProtocolVersion();
    static void setSyncProtocolVersion(uint32_t version);
    static WarehouseChoice warehouseChoice();
    static void setWarehouseChoiceSource(std::function<WarehouseChoice()> source);
    static std::shared_ptr<const RShop> shop();
    static void setShopSource(std::function<std::shared_ptr<const RShop>()> source);
    // How a stored remote user is read: the version of the stored formats (each -1 when absent) and the local
    // user's migration version (none without a local user). Without a source: no version and no local user
    // (the user starts empty).
    struct UserFormat {
        std::pair<int64_t, int64_t> serializationVersion{-1, -1};
        std::optional<std::pair<uint32_t, uint32_t>> localMigrationVersion;
    };
    static UserFormat userFormat();
    static void setUserFormatSource(std::function<UserFormat()> source);
    // Back to version 20 and no hooks (tests).
    static void reset();
};

// Nested records (a warehouse price holds price records) are read at most this deep; a deeper record is
// refused as broken rather than followed down the stack.
inline constexpr int kMaxRecordNesting = 4;

// A broken record: the reader's exception, so that every caller handles damage in one place.
[[noreturn]] void throwBrokenRecord(const std::string& reason);

// The customer's extension of a record, found by class name in the ClassRegistry ("CustomRArticleFields",
// "CustomRDepartmentFields", "CustomRPriceFields", "CustomRRebatePriceFields"). The record creates the class
// when it exists and lets it read its fields at their fixed place in the record; it writes them back there.
class RecordFields : public platform::Object {
public:
    virtual void readFromReader(ZDRReader& reader) = 0;
    virtual void writeToWriter(ZDRWriter& writer) const = 0;
};
using RecordFieldsPtr = std::shared_ptr<const RecordFields>;

// The fields read by the class of that name, or none when the application has no such class (or it is not
// a RecordFields).
RecordFieldsPtr readCustomRecordFields(const std::string& className, ZDRReader& reader);
// Whether the application has the class.
bool hasCustomRecordFieldsClass(const std::string& className);

// A per-warehouse value inside a record: type 0 one value for every warehouse; type 1 a default and a u8
// count of (warehouse id as short data, value) entries. Any other type byte is a broken record.
template <class T>
class RWarehouseValue {
public:
    RWarehouseValue() = default;
    explicit RWarehouseValue(T single) : default_(single) {}
    explicit RWarehouseValue(ZDRReader& reader) {
        uint8_t type = reader.readByte();
        if (type > 1) throwBrokenRecord("Unknown per-warehouse value type " + std::to_string(type) + ".");
        perWarehouse_ = type == 1;
        default_ = readValue(reader);
        if (!perWarehouse_) return;
        uint8_t n = reader.readByte();
        for (uint8_t i = 0; i < n; ++i) {
            ZDRData id = reader.copyData();
            T v = readValue(reader);
            entries_.emplace_back(std::move(id), v);
        }
    }
    // The entry of the warehouse with equal id bytes, else the default (or the single value). No warehouse
    // (empty id bytes) is the default too, even where an entry has an empty id.
    T value(const ZDRData& warehouseId) const {
        if (warehouseId.size() == 0) return default_;
        for (const auto& [id, v] : entries_)
            if (id.size() == warehouseId.size() && std::equal(id.begin(), id.end(), warehouseId.begin())) return v;
        return default_;
    }
    T defaultValue() const { return default_; }
    bool isPerWarehouse() const { return perWarehouse_; }
    const std::vector<std::pair<ZDRData, T>>& entries() const { return entries_; }
    void addEntry(ZDRData id, T v) { perWarehouse_ = true; entries_.emplace_back(std::move(id), v); }

    void writeToWriter(ZDRWriter& writer) const;

private:
    static T readValue(ZDRReader& reader) {
        if constexpr (std::is_same_v<T, bool>) return reader.readBOOL();
        else if constexpr (sizeof(T) == 1) return reader.readByte();
        else if constexpr (sizeof(T) == 2) return reader.readUShort();
        else return reader.readUInt();
    }
    T default_{};
    bool perWarehouse_ = false;
    std::vector<std::pair<ZDRData, T>> entries_;
};

#include "foundation/ZDRWriter.h"

template <class T>
void RWarehouseValue<T>::writeToWriter(ZDRWriter& writer) const {
    auto put = [&writer](T v) {
        if constexpr (std::is_same_v<T, bool>) writer.writeBOOL(v);
        else if constexpr (sizeof(T) == 1) writer.writeByte(v);
        else if constexpr (sizeof(T) == 2) writer.writeUShort(v);
        else writer.writeUInt(v);
    };
    writer.writeByte(perWarehouse_ ? 1 : 0);
    put(default_);
    if (!perWarehouse_) return;
    if (entries_.size() > 255) throw ZDRWriterException("More than 255 per-warehouse entries.");
    writer.writeByte(uint8_t(entries_.size()));
    for (const auto& [id, v] : entries_) {
        writer.writeData(id);
        put(v);
    }
}

using RUnsignedByteValue = RWarehouseValue<uint8_t>;
using RShortValue = RWarehouseValue<uint16_t>;
using RIntValue = RWarehouseValue<uint32_t>;
using RBooleanValue = RWarehouseValue<bool>;
