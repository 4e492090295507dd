#pragma once
#include <cstdint>
#include <memory>
#include "foundation/ZDRSerializable.h"

// The strategy the sync server applies to a resource, written into the sync request: one byte with the
// strategy id, then the fields of the strategies that carry any. Strategies are immutable; the shared ones
// live for the whole process. The meaning of a strategy is the server's business.
class ZDRResourceSyncStrategy : public ZDRSerializable {
public:
    enum Id : uint32_t {
        kNoSync = 0,
        kClear = 1,
        kFull = 2,
        kDiff = 3,
        kIncrDel = 4,
        kBidiNoSync = 20,
        kBidiServerWins = 21,
        kBidiClientWins = 22,
        kBidiUserMerge = 51,
    };
    using Ptr = std::shared_ptr<const ZDRResourceSyncStrategy>;

    explicit ZDRResourceSyncStrategy(uint32_t id) : id_(id) {}
    uint32_t id() const { return id_; }
    void writeToWriter(ZDRWriter& writer) const override;

    // The shared instances.
    static Ptr noSync();
    static Ptr clear();
    static Ptr full();
    static Ptr diff();
    static Ptr bidiNoSync();
    static Ptr bidiClientWins();
    static Ptr bidiUserMerge();

private:
    const uint32_t id_;
};

// Incremental deletes with a maximum number of deletions; a new instance each time.
class ZDRResourceSyncStrategyIncrDel final : public ZDRResourceSyncStrategy {
public:
    explicit ZDRResourceSyncStrategyIncrDel(int32_t maxDeletes) : ZDRResourceSyncStrategy(kIncrDel), maxDeletes_(maxDeletes) {}
    static Ptr strategyWithMaxDeletes(int32_t maxDeletes) { return std::make_shared<ZDRResourceSyncStrategyIncrDel>(maxDeletes); }
    int32_t maxDeletes() const { return maxDeletes_; }
    // The id, the maximum (i32), then the float -1.0.
    void writeToWriter(ZDRWriter& writer) const override;

private:
    const int32_t maxDeletes_;
};

// Two-way sync where the server wins, optionally clearing the client first.
class ZDRBidiSyncStrategyServerWins final : public ZDRResourceSyncStrategy {
public:
    explicit ZDRBidiSyncStrategyServerWins(bool clientClear = false)
        : ZDRResourceSyncStrategy(kBidiServerWins), clientClear_(clientClear) {}
    static Ptr strategy() { return std::make_shared<ZDRBidiSyncStrategyServerWins>(false); }
    static Ptr strategyWithClientClear() { return std::make_shared<ZDRBidiSyncStrategyServerWins>(true); }
    bool clientClear() const { return clientClear_; }
    // The id, NO, then the client-clear flag.
    void writeToWriter(ZDRWriter& writer) const override;

private:
    const bool clientClear_;
};
