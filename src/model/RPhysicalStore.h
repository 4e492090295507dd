#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"
#include "model/ModelRecord.h"

class ModelServices;

// A physical store of the shop (resource 14): address, map position and region, name, an information page,
// the warehouse that supplies it and whether it is active. The shop's resource table registers no store
// resource, so in this system the list of stores is empty and every lookup answers none; the record is
// complete all the same. Read-only; never changed after reading, so any thread may read it.
class RPhysicalStore : public ModelRecord {
public:
    struct Coordinate {
        double latitude = 0, longitude = 0;
        bool operator==(const Coordinate&) const = default;
    };
    struct Region {
        Coordinate southWest, northEast;
        bool operator==(const Region&) const = default;
    };
    // Reads the store's page (a content page with its type byte); none for a page type it does not know.
    // registerModelClasses() installs the content pages' factory (cell, HTML and text pages); without a reader
    // every store record is refused as broken, since its page cannot be read in step.
    using PageReader = std::function<std::shared_ptr<const ZDRSerializable>(ZDRReader&)>;
    static void setPageReader(PageReader reader);

    explicit RPhysicalStore(ZDRReader& reader);
    // Test stores with fixed texts; the second also has the index as a 4-byte little-endian warehouse id, the
    // index appended to its name, and a fixed coordinate while its location flag stays off.
    static std::shared_ptr<RPhysicalStore> dummy(bool isActive);
    static std::shared_ptr<RPhysicalStore> dummy(bool isActive, int32_t index);

    const std::string& address() const { return address_; }
    const std::string& name() const { return name_; }
    // Set only when the record says so and the coordinate is not (0, 0).
    bool hasLocation() const;
    const Coordinate& location() const { return location_; }
    const Region& locationViewPort() const { return viewPort_; }
    const std::shared_ptr<const ZDRSerializable>& page() const { return page_; }
    const std::optional<ZDRData>& warehouseId() const { return warehouseId_; }
    bool isActive() const { return isActive_; }

    // The store of the warehouse among the stores of the services' resource access: the first whose warehouse
    // id has the same bytes; for none, or when no store matches, the first store; none when the shop has no
    // stores, or without services or resource access. Blocks while the stores are loaded.
    static std::shared_ptr<const RPhysicalStore> physicalStoreForWarehouseId(const std::shared_ptr<ModelServices>& services,
                                                                             const std::optional<ZDRData>& warehouseId);
    using Stores = std::vector<std::shared_ptr<const RPhysicalStore>>;
    static std::shared_ptr<const RPhysicalStore> physicalStoreForWarehouseId(const Stores& stores,
                                                                             const std::optional<ZDRData>& warehouseId);
    // The shop mode of a warehouse: 0 when the shop's "driveEnabled" switch is off (or there are no services
    // or no configuration), 2 for the warehouse of one of the shop's stores, else 1.
    static int32_t shopModeForWarehouseId(const std::shared_ptr<ModelServices>& services,
                                          const std::optional<ZDRData>& warehouseId);

    std::string description() const;
    // Store records are not written.
    void writeToWriter(ZDRWriter& writer) const override;

private:
    RPhysicalStore() = default;

    std::string address_;
    bool locationFlag_ = false;
    Coordinate location_;
    Region viewPort_;
    std::string name_;
    std::shared_ptr<const ZDRSerializable> page_;
    std::optional<ZDRData> warehouseId_;
    bool isActive_ = false;
};
