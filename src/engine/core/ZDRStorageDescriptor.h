#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One pruning limit of a resource; made for one of three purposes, the other fields stay 0.
class ZDRStorageSizeLimit {
public:
    // Objects not accessed for longer than this many seconds are pruned (truncated toward zero; negative or
    // not-a-number gives 0, more than 2^32 - 1 the largest value).
    static ZDRStorageSizeLimit withMaxAccessAge(double seconds);
    // Objects last accessed before this absolute time (seconds since 1970) are pruned.
    static ZDRStorageSizeLimit withMinAbsoluteAccessTime(double time);
    // At most this many objects are kept.
    static ZDRStorageSizeLimit withMaxElements(uint32_t count);

    uint32_t maxAccessAge() const { return maxAccessAge_; }
    double minAbsoluteAccessTime() const { return minAbsoluteAccessTime_; }
    uint32_t maxElements() const { return maxElements_; }

private:
    ZDRStorageSizeLimit() = default;
    uint32_t maxAccessAge_ = 0;
    double minAbsoluteAccessTime_ = 0;
    uint32_t maxElements_ = 0;
};

// Where a resource's objects are kept inside its domain's directory.
class ZDRStorageDescriptor {
public:
    // The storage types the main store knows; any other value is rejected there.
    static constexpr int32_t kStorageTypeFile = 0;           // one file per object (the file store)
    static constexpr int32_t kStorageTypeKeyValue = 1;       // key-value database (the key-value store)

    // How large the objects of a key-value store are, which decides how much of its database file is mapped
    // into memory (ZDRHashDatabaseTuning): small records (catalogue records, a few hundred bytes) are read and
    // written through a large mapping; large ones (pictures, tens of kilobytes and more) through the file, so
    // that what was written or read does not stay in the process's memory. The file is the same either way.
    enum class RecordSize { Small, Large };

    // sizeLimits: none when the resource is not pruned.
    ZDRStorageDescriptor(int32_t storageType, uint32_t storeId,
                         std::optional<std::vector<ZDRStorageSizeLimit>> sizeLimits = std::nullopt,
                         RecordSize recordSize = RecordSize::Small)
        : storageType_(storageType), storeId_(storeId), sizeLimits_(std::move(sizeLimits)), recordSize_(recordSize) {}

    int32_t storageType() const { return storageType_; }
    // Number of the store directory (and database) inside the domain's directory; resources may share one.
    uint32_t storeId() const { return storeId_; }
    const std::optional<std::vector<ZDRStorageSizeLimit>>& sizeLimits() const { return sizeLimits_; }
    bool hasSizeLimits() const { return sizeLimits_.has_value(); }
    RecordSize recordSize() const { return recordSize_; }

private:
    const int32_t storageType_;
    const uint32_t storeId_;
    const std::optional<std::vector<ZDRStorageSizeLimit>> sizeLimits_;
    const RecordSize recordSize_;
};

using ZDRStorageDescriptorPtr = std::shared_ptr<const ZDRStorageDescriptor>;
