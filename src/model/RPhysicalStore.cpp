/*
 * Decodes store records and finds the store, or the shop mode, that belongs to a warehouse id. The
 * page inside a record is decoded by a function held in one process-wide slot, so setPageReader
 * must run before the first record is read; a mutex guards that slot. The lookups that take the
 * services load all stores synchronously on each call and then search them in key order.
 */
#include "model/RPhysicalStore.h"
#include "platform/Mutex.h"
#include "config/ZDRShopConfig.h"
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"
#include "model/UserRecordCoding.h"


namespace {
// Being a local static, the mutex is created on first use, so it is ready even for a call made
// during static initialisation.
platform::Mutex& storePageReaderMutex() {
    static platform::Mutex m;
    return m;
}
// Touch the slot only while holding storePageReaderMutex.
RPhysicalStore::PageReader& storePageReaderSlot() {
    static RPhysicalStore::PageReader reader;
    return reader;
}

// The stores in the order of the stored keys.
std::vector<std::shared_ptr<const RPhysicalStore>> allPhysicalStores(const std::shared_ptr<ModelServices>& services) {
    // Missing services, missing resource access and a load without a result all give an empty
    // list, which callers cannot tell from having no stores.
    std::vector<std::shared_ptr<const RPhysicalStore>> out;
    auto ra = services ? services->ra() : nullptr;
    if (!ra) return out;
    auto all = ra->loadAllPhysicalStoresSynchronously();
    if (!all) return out;
    for (const auto& entry : *all)
        if (auto store = std::dynamic_pointer_cast<const RPhysicalStore>(entry.second)) out.push_back(store);
    return out;
}
}  // namespace

void RPhysicalStore::setPageReader(PageReader reader) {
    platform::MutexLock lock(storePageReaderMutex());
    storePageReaderSlot() = std::move(reader);
}

RPhysicalStore::RPhysicalStore(ZDRReader& reader) {
    address_ = usercoding::readText(reader);
    locationFlag_ = reader.readBOOL();
    // The six doubles are in the record only when the flag is set; reading them regardless would
    // eat into the name.
    if (locationFlag_) {
        location_.latitude = reader.readDouble();
        location_.longitude = reader.readDouble();
        viewPort_.southWest.latitude = reader.readDouble();
        viewPort_.southWest.longitude = reader.readDouble();
        viewPort_.northEast.latitude = reader.readDouble();
        viewPort_.northEast.longitude = reader.readDouble();
    }
    name_ = usercoding::readText(reader);
    PageReader readPage;
    {
        // The function is copied under the lock and called after its release, so decoding a page
        // does not hold up other threads or setPageReader.
        platform::MutexLock lock(storePageReaderMutex());
        readPage = storePageReaderSlot();
    }
    // The page sits in the middle of the record, and without a reader its end is unknown, so the
    // warehouse id and active flag could not be reached.
    if (!readPage) throwBrokenRecord("A store record's page cannot be read: no page reader is installed.");
    page_ = readPage(reader);
    if (!page_) throwBrokenRecord("Unknown page type in a store record.");
    warehouseId_ = usercoding::readOptionalData(reader);
    isActive_ = reader.readBOOL();
}

std::shared_ptr<RPhysicalStore> RPhysicalStore::dummy(bool isActive) {
    auto store = std::shared_ptr<RPhysicalStore>(new RPhysicalStore());
    store->address_ = "Teststrasse 1, 8000 Zürich";
    store->name_ = "Test store";
    store->isActive_ = isActive;
    return store;
}

std::shared_ptr<RPhysicalStore> RPhysicalStore::dummy(bool isActive, int32_t index) {
    auto store = dummy(isActive);
    store->name_ += std::to_string(index);
    uint32_t v = uint32_t(index);
    // The index is stored low byte first: 258 gives the bytes 2, 1, 0, 0. Distinct indexes thus
    // give distinct warehouse ids.
    uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    store->warehouseId_ = ZDRData::copyOf(bytes, 4);
    store->location_ = {47.3769, 8.5417};
    return store;
}

bool RPhysicalStore::hasLocation() const {
    // The point (0, 0) counts as no location even with the flag set; a single zero coordinate is
    // still accepted.
    return locationFlag_ && (location_.latitude != 0 || location_.longitude != 0);
}

std::shared_ptr<const RPhysicalStore> RPhysicalStore::physicalStoreForWarehouseId(
    const std::shared_ptr<ModelServices>& services, const std::optional<ZDRData>& warehouseId) {
    return physicalStoreForWarehouseId(allPhysicalStores(services), warehouseId);
}

std::shared_ptr<const RPhysicalStore> RPhysicalStore::physicalStoreForWarehouseId(const Stores& stores,
                                                                                  const std::optional<ZDRData>& warehouseId) {
    // Null comes back only for an empty list. A missing or unmatched id falls back to the first
    // store, so a result does not prove that the id was found.
    if (stores.empty()) return nullptr;
    if (!warehouseId) return stores.front();
    for (const auto& store : stores)
        if (store->warehouseId() && *store->warehouseId() == *warehouseId) return store;
    return stores.front();
}

int32_t RPhysicalStore::shopModeForWarehouseId(const std::shared_ptr<ModelServices>& services,
                                               const std::optional<ZDRData>& warehouseId) {
    auto config = services ? services->config() : nullptr;
    if (!config || !config->getBoolean(config::kScopeShop, "driveEnabled")) return 0;
    if (!warehouseId) return 1;
    // There is no fallback to the first store here: the mode is 2 only for a real match, 1 when
    // the id is missing or unmatched, and 0 when the setting is off or there is no configuration.
    for (const auto& store : allPhysicalStores(services))
        if (store->warehouseId() && *store->warehouseId() == *warehouseId) return 2;
    return 1;
}

std::string RPhysicalStore::description() const {
    auto coordinate = [](const Coordinate& c) {
        return "(" + std::to_string(c.latitude) + ", " + std::to_string(c.longitude) + ")";
    };
    return "<RPhysicalStore: address=" + address_ + " hasLocation=" + std::to_string(int(hasLocation())) +
           " location=" + coordinate(location_) + " viewPort=" + coordinate(viewPort_.southWest) + "-" +
           coordinate(viewPort_.northEast) + " name=" + name_ + " page=" + (page_ ? "<page>" : "(null)") +
           " warehouseId=" + usercoding::base64OrNull(warehouseId_) + " isActive=" + std::to_string(int(isActive_)) + ">";
}

void RPhysicalStore::writeToWriter(ZDRWriter&) const {
    throw ZDRWriterException("Store records are not written.");
}
