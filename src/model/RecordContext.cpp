/*
 * Keeps process-wide settings, a protocol version and three replaceable callbacks, behind one
 * mutex. Nothing a callback returns is cached: its getter copies it under the lock, releases the
 * lock and asks it afresh. Separately, custom record fields are created by class name through the
 * class registry and then filled from a reader.
 */
#include "model/RecordContext.h"
#include "platform/Mutex.h"
#include "platform/ClassRegistry.h"

namespace {
struct ContextState {
    platform::Mutex mutex;
    uint32_t version SC_GUARDED_BY(mutex) = 20;
    std::function<RecordContext::WarehouseChoice()> warehouses SC_GUARDED_BY(mutex);
    std::function<std::shared_ptr<const RShop>()> shop SC_GUARDED_BY(mutex);
    std::function<RecordContext::UserFormat()> userFormat SC_GUARDED_BY(mutex);
};
ContextState& state() {
    static ContextState s;
    return s;
}
}  // namespace

uint32_t RecordContext::syncProtocolVersion() {
    platform::MutexLock lock(state().mutex);
    return state().version;
}

void RecordContext::setSyncProtocolVersion(uint32_t version) {
    platform::MutexLock lock(state().mutex);
    state().version = version;
}

RecordContext::WarehouseChoice RecordContext::warehouseChoice() {
    std::function<WarehouseChoice()> source;
    {
        platform::MutexLock lock(state().mutex);
        source = state().warehouses;
    }
    // Called after the lock is released, so a slow source does not hold up other threads and may
    // itself use RecordContext. A source replaced in the meantime can still run once more from
    // this copy, so whatever it refers to must outlive its replacement. With no source set, the
    // result is a default WarehouseChoice.
    return source ? source() : WarehouseChoice{};
}

void RecordContext::setWarehouseChoiceSource(std::function<WarehouseChoice()> source) {
    platform::MutexLock lock(state().mutex);
    state().warehouses = std::move(source);
}

std::shared_ptr<const RShop> RecordContext::shop() {
    std::function<std::shared_ptr<const RShop>()> source;
    {
        platform::MutexLock lock(state().mutex);
        source = state().shop;
    }
    // Null means either that no source is set or that the source had no shop.
    return source ? source() : nullptr;
}

void RecordContext::setShopSource(std::function<std::shared_ptr<const RShop>()> source) {
    platform::MutexLock lock(state().mutex);
    state().shop = std::move(source);
}

RecordContext::UserFormat RecordContext::userFormat() {
    std::function<UserFormat()> source;
    {
        platform::MutexLock lock(state().mutex);
        source = state().userFormat;
    }
    return source ? source() : UserFormat{};
}

void RecordContext::setUserFormatSource(std::function<UserFormat()> source) {
    platform::MutexLock lock(state().mutex);
    state().userFormat = std::move(source);
}

void RecordContext::reset() {
    platform::MutexLock lock(state().mutex);
    // The same starting value as in ContextState; the two must be changed together.
    state().version = 20;
    state().warehouses = nullptr;
    state().shop = nullptr;
    state().userFormat = nullptr;
}

void throwBrokenRecord(const std::string& reason) { throw ZDRReaderException(reason); }

bool hasCustomRecordFieldsClass(const std::string& className) {
    return platform::ClassRegistry::shared().hasClass(className);
}

// Both null returns come before the reader is touched, so the caller still finds it at its old
// position. An exception from readFromReader passes through, and the half-filled fields are
// dropped.
RecordFieldsPtr readCustomRecordFields(const std::string& className, ZDRReader& reader) {
    auto& registry = platform::ClassRegistry::shared();
    if (!registry.hasClass(className)) return nullptr;
    auto fields = registry.createAs<RecordFields>(className);
    if (!fields) return nullptr;
    fields->readFromReader(reader);
    return fields;
}
